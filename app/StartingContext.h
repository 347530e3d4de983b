#pragma once

#include "app/AppContext.h"

#include <optional>

namespace corvath {

// What every mode starts from: the file locations from the environment, the
// settings file read into the environment, then the settings and the portal
// hosts checked. Nothing, once an "Error" box has said what is wrong; the
// program then ends with status 1.
std::optional<AppContext> startingContext();

} // namespace corvath
