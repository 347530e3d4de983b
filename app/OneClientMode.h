#pragma once

#include "app/AppContext.h"

namespace corvath {

// The program started without arguments: the login file's client, signed in
// through the window and its job run. Ends the process.
[[noreturn]] void runOneClient(AppContext context);

} // namespace corvath
