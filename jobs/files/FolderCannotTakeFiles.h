#pragma once

#include "jobs/StepStalled.h"

#include <string>
#include <utility>

namespace corvath::jobs {

// A download folder could not take files for as long as the run's policy
// waits for it (RunPolicy::folderWaitLimit). A stall like any other to the
// steps it passes; the list ends the client on it, since every later job of
// the client would wait on the same disk.
class FolderCannotTakeFiles : public StepStalled {
  public:
    using StepStalled::StepStalled;
};

} // namespace corvath::jobs
