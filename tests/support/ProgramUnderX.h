#pragma once

#include "tests/support/ChromeTestHome.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/SpawnedProcess.h"
#include "tests/support/XvfbDisplay.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Tests that include this define CORVATH_EXECUTABLE (build/corvath) and
// CORVATH_CHROMEDRIVER (the chromedriver found at configure time).

namespace corvath::testing {

class ProgramUnderXError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The built program as a user runs it: a fresh profile folder whose data
// folder holds the login file and a settings file pointing at the given local
// portal, an NSS database trusting the portal's CA, and build/corvath on an
// X server of its own. The test acts as the operator: it reads the captcha
// answer from the portal's output and types it into the program's window
// with xdotool, as a person at the screen would.
//
// Every process of the run (the program, ChromeDriver, Chrome) carries a
// mark in its environment, so leftovers can be told from other tests'.
class ProgramUnderX {
  public:
    // No login file when `loginRecord` is empty. `arguments` follow the
    // program's name on its command line; `settings` are further KEY=VALUE
    // lines of the settings file.
    ProgramUnderX(const LocalPortalProcess& portal, const std::string& loginRecord,
                  const std::vector<std::string>& arguments = {},
                  const std::vector<std::string>& settings = {});
    ~ProgramUnderX();
    ProgramUnderX(const ProgramUnderX&) = delete;
    ProgramUnderX& operator=(const ProgramUnderX&) = delete;

    std::filesystem::path dataFolder() const { return home_.home() / "Torvane"; }
    const std::string& display() const { return display_.name(); }

    // The X window of the visible top-level window titled exactly `title`.
    std::string waitForWindow(const std::string& title, std::chrono::milliseconds limit) const;
    bool windowShown(const std::string& title) const;

    // The portal's `ordinal`-th "captcha answer: NNNNNN" line (1 for the
    // first), waiting up to `limit`.
    std::string captchaAnswer(int ordinal, std::chrono::milliseconds limit) const;

    // Waits until the main window shows a captcha picture other than the one
    // whose fingerprint is `previous` (empty: any picture) and returns the new
    // picture's fingerprint.
    std::string waitForCaptchaPicture(const std::string& window, const std::string& previous,
                                      std::chrono::milliseconds limit) const;

    // How a part of the window looks ("150x60+222+44", as ImageMagick's
    // -crop takes it): the number of colours in it (1 where it is bare) and a
    // hash of its pixels. No colours when the window cannot be grabbed.
    struct AreaLook {
        long colours = 0;
        std::string fingerprint;
    };
    AreaLook lookAt(const std::string& window, const std::string& area) const;

    // The text shown in a part of the window, as the operator reads it (OCR).
    std::string textIn(const std::string& window, const std::string& area) const;

    // Types `text` into the window with the keyboard focus on it, then
    // presses Return. Returns the moment the Return went out.
    std::chrono::steady_clock::time_point typeAndReturn(const std::string& window,
                                                        const std::string& text) const;

    // The whole operator's turn: the window, the next picture, the
    // `ordinal`-th answer typed and Return. Gives the new picture's
    // fingerprint in `picture` (pass the last one in it, empty at first).
    std::chrono::steady_clock::time_point answerCaptcha(const std::string& title, int ordinal,
                                                        std::string& picture) const;

    // The text of the open "Error" box as it reads on the screen (OCR).
    std::string errorBoxText(std::chrono::milliseconds limit) const;
    // Presses the box's default button (OK) with Return.
    void dismissErrorBox() const;

    // The program's exit status once it ended within `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    bool running() { return program_->running(); }
    void terminate() { program_->signal(SIGTERM); }

    // What the program wrote so far on standard output and standard error.
    std::string output() const;
    std::string errors() const;

    // Live processes of this run other than the test itself: ChromeDriver,
    // Chrome and its helpers, and the program while it runs.
    std::vector<int> processesOfThisRun() const;
    // Waits up to `limit` for every process of this run to be gone and
    // returns those still there with their names.
    std::vector<std::string> leftoversAfter(std::chrono::milliseconds limit) const;

    // A picture of the whole screen as the operator would see it.
    void saveScreenshot(const std::filesystem::path& file) const;

  private:
    ChildEnvironment xEnvironment() const;
    ToolResult xTool(const std::vector<std::string>& command) const;

    const LocalPortalProcess& portal_;
    ChromeTestHome home_;
    XvfbDisplay display_;
    std::string mark_;
    std::unique_ptr<SpawnedProcess> program_;
};

} // namespace corvath::testing
