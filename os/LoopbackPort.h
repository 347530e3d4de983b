#pragma once

namespace corvath::os {

// A TCP port on 127.0.0.1 that was free a moment ago. Another program may take
// it before the caller binds it, so callers must be ready to try again.
unsigned short findFreeLoopbackPort();

} // namespace corvath::os
