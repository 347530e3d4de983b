/*
 * Builds the sentence for what() in the base class, which is initialised before the members, so
 * the path and reason are read before they are moved from.
 */
#include "jobs/files/FileNotWritten.h"

#include "os/Utf8Path.h"

#include <utility>

namespace corvath::jobs {

FileNotWritten::FileNotWritten(std::filesystem::path file, std::string reason,
                               const std::string& advice)
    : std::runtime_error("The file " + os::printablePath(file) + " cannot be written: " + reason + "." +
                         (advice.empty() ? "" : " " + advice)),
      file_(std::move(file)), reason_(std::move(reason)) {}

} // namespace corvath::jobs
