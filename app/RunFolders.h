#pragma once

#include "app/FileLocations.h"
#include "jobs/RunContext.h"

namespace corvath {

// The folders a run is given, each where the file locations put it.
jobs::JobFolders runFolders(const FileLocations& locations);

} // namespace corvath
