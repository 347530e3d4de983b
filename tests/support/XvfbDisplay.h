#pragma once

#include "tests/support/SpawnedProcess.h"

#include <memory>
#include <string>

namespace corvath::testing {

// An X server of one test's own: Xvfb picks a free display number itself
// (-displayfd), so parallel tests never race for one. Stopped on destruction.
class XvfbDisplay {
  public:
    explicit XvfbDisplay(int width = 1280, int height = 1024);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    pid_t pid() const { return server_->pid(); }

  private:
    std::unique_ptr<SpawnedProcess> server_;
    std::string name_;
};

} // namespace corvath::testing
