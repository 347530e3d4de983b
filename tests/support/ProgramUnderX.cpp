/*
 * Starts the built program on a private X server against a local portal and plays its operator
 * through command-line tools: xdotool finds windows and sends input, ImageMagick's import grabs
 * pixels, tesseract reads text. The constructor lays out the profile folder before it spawns the
 * program, since the settings file has to be there at start. After that a captcha turn joins two
 * sources, the answer from the portal's output and the picture from the screen. A random mark in
 * the child's environment ties the run's processes together, and the destructor uses it to clear
 * up what is left.
 */
#include "tests/support/ProgramUnderX.h"

#include "tests/support/LiveProcesses.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace corvath::testing {

namespace {

// Set only in the child's environment, not in the test's own, so a search for it finds the program
// and what it started.
constexpr const char* kRunMark = "CORVATH_PROGRAM_RUN_MARK";
constexpr const char* kAnswerPrefix = "captcha answer: ";

// Where the captcha picture sits in the 600 x 370 window (its top-left corner
// at 0.37, 0.12) and a part of it small enough for any captcha picture, well
// clear of the status line and the entry row below.
constexpr const char* kPictureArea = "150x60+222+44";
// A point inside the answer entry (its top-left corner at 0.43, 0.3).
constexpr int kEntryX = 280;
// The corner is at 0.43 * 600 = 258 and 0.3 * 370 = 111, so the point 280, 121 lies 22 pixels
// right of it and 10 below. A window of another size needs new numbers.
constexpr int kEntryY = 121;

// Text without a newline comes back whole, because substr takes an npos length as "to the end";
// empty text stays empty.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string newMark() {
    std::random_device random;
    return std::to_string(random()) + std::to_string(random());
}

} // namespace

// Keeps a reference to the portal, which must therefore outlive this object. The profile folder
// and the display are members, so both are up before the body runs.
ProgramUnderX::ProgramUnderX(const LocalPortalProcess& portal, const std::string& loginRecord,
                             const std::vector<std::string>& arguments,
                             const std::vector<std::string>& settings)
    : portal_(portal), home_(portal.caFile()), mark_(newMark()) {
    if (!loginRecord.empty())
        writeFile(dataFolder() / "Login2.txt", loginRecord + "\r\n");
    // Each entry gets its own newline here, so callers pass bare KEY=VALUE text.
    std::string furtherSettings;
    for (const auto& line : settings)
        furtherSettings += line + "\n";
    writeFile(dataFolder() / "config.env",
              "PORTAL_SERVICES_HOST=" + portal.servicesHost() + "\n" + "PORTAL_RETURNS_HOST=" +
                  portal.returnsHost() + "\n" + "GSTR2B_HOST=" + portal.gstr2bHost() + "\n" +
                  "PORTAL_CA_FILE=" + portal.caFile().string() + "\n" +
                  "CHROME_DRIVER_PATH=" + CORVATH_CHROMEDRIVER + "\n" + "CHROME_EXTRA_ARGS=" +
                  ChromeTestHome::chromeArgumentsLine() + "\n" + furtherSettings);

    // The profile folder given here is the one dataFolder() lies in. With WAYLAND_DISPLAY gone and
    // the platform set to xcb, Qt opens its windows on the private display, where the tools look
    // for them.
    SpawnedProcess::Options options;
    options.environment = programEnvironment(home_.home());
    options.environment.remove("XAUTHORITY")
        .remove("WAYLAND_DISPLAY")
        .set("DISPLAY", display_.name())
        .set("QT_QPA_PLATFORM", "xcb")
        // An X server and no session bus: Qt and Chrome would have libdbus
        // start one for the display (dbus-launch, where installed), which
        // outlives the program. An address that leads nowhere stops that.
        .set("DBUS_SESSION_BUS_ADDRESS", "disabled:")
        .set(kRunMark, mark_);
    // Files rather than pipes, so output() and errors() can read them while the program runs and
    // after it ended.
    options.standardOutput = home_.home() / "program.out";
    options.standardError = home_.home() / "program.err";
    std::vector<std::string> commandLine{CORVATH_EXECUTABLE};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    program_ = std::make_unique<SpawnedProcess>(commandLine, options);
}

// The program is stopped in the body, while the display and the profile folder still exist; as
// members they go only afterwards. Processes that still carry the mark after 5 more seconds are
// looked up afresh and killed.
ProgramUnderX::~ProgramUnderX() {
    if (program_)
        program_->stop(std::chrono::seconds(20));
    program_.reset();
    // A test that failed half-way must not leave its browser to the next one.
    if (!leftoversAfter(std::chrono::seconds(5)).empty())
        for (int pid : processesOfThisRun())
            ::kill(pid, SIGKILL);
}

// The tools get the private display but no run mark, even if this process inherited one.
ChildEnvironment ProgramUnderX::xEnvironment() const {
    ChildEnvironment environment = ChildEnvironment::inherited();
    environment.remove("XAUTHORITY").remove(kRunMark).set("DISPLAY", display_.name());
    return environment;
}

ToolResult ProgramUnderX::xTool(const std::vector<std::string>& command) const {
    return runTool(command, xEnvironment());
}

// The title lands between ^ and $ in a regular expression, so characters special to one need
// escaping by the caller. If several windows match, the first one listed is taken.
std::string ProgramUnderX::waitForWindow(const std::string& title,
                                         std::chrono::milliseconds limit) const {
    std::string window;
    pollUntil(limit, std::chrono::milliseconds(100), [&] {
        const auto found =
            xTool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        window = found.status == 0 ? firstLine(found.output) : std::string();
        return !window.empty();
    });
    if (window.empty())
        throw ProgramUnderXError("no window titled \"" + title + "\" within " +
                                 std::to_string(limit.count()) + " ms");
    return window;
}

// Looks once without waiting; a failed search counts as not shown.
bool ProgramUnderX::windowShown(const std::string& title) const {
    const auto found = xTool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return found.status == 0 && !firstLine(found.output).empty();
}

// Counts afresh from the portal's first line on each poll. With ordinal 2 and the lines "captcha
// answer: 111111", "other", "captcha answer: 222222", seen goes to 1, stays, then reaches 2 and
// "222222" is returned. An ordinal below 1 never matches and ends in the timeout error.
std::string ProgramUnderX::captchaAnswer(int ordinal, std::chrono::milliseconds limit) const {
    std::string answer;
    pollUntil(limit, std::chrono::milliseconds(50), [&] {
        int seen = 0;
        for (const auto& line : portal_.outputLines())
            if (line.rfind(kAnswerPrefix, 0) == 0 && ++seen == ordinal) {
                answer = line.substr(std::string(kAnswerPrefix).size());
                return true;
            }
        return false;
    });
    if (answer.empty())
        throw ProgramUnderXError("the portal issued no captcha answer number " +
                                 std::to_string(ordinal) + " within " +
                                 std::to_string(limit.count()) + " ms");
    return answer;
}

std::string ProgramUnderX::waitForCaptchaPicture(const std::string& window,
                                                 const std::string& previous,
                                                 std::chrono::milliseconds limit) const {
    std::string fingerprint;
    const bool shown = pollUntil(limit, std::chrono::milliseconds(150), [&] {
        // The bare window is one flat colour there.
        const AreaLook look = lookAt(window, kPictureArea);
        // A failed grab leaves 0 colours and a bare area gives 1, so both keep the wait going.
        fingerprint = look.fingerprint;
        return look.colours > 1 && fingerprint != previous;
    });
    if (!shown)
        throw ProgramUnderXError(std::string(previous.empty() ? "no" : "no new") +
                                 " captcha picture in the window within " +
                                 std::to_string(limit.count()) + " ms");
    return fingerprint;
}

// The format prints the colour count and the pixel hash separated by a space, which the stream
// then splits.
ProgramUnderX::AreaLook ProgramUnderX::lookAt(const std::string& window,
                                              const std::string& area) const {
    const auto grab = xTool({"import", "-silent", "-window", window, "-crop", area, "+repage",
                             "-format", "%k %#", "info:"});
    AreaLook look;
    if (grab.status != 0)
        return look;
    std::istringstream fields(grab.output);
    fields >> look.colours >> look.fingerprint;
    return look;
}

// Empty text can mean a failed grab or a failed read as well as a blank area. The picture file is
// overwritten by the next call.
std::string ProgramUnderX::textIn(const std::string& window, const std::string& area) const {
    // Twice the size reads reliably.
    const auto picture = home_.home() / "window-text.png";
    if (xTool({"import", "-silent", "-window", window, "-crop", area, "+repage", "-resize", "200%",
               picture.string()})
            .status != 0)
        return {};
    // Page segmentation mode 6 takes the picture as one uniform block of text.
    const auto read = xTool({"tesseract", picture.string(), "-", "--psm", "6"});
    return read.status == 0 ? read.output : std::string();
}

// One xdotool call focuses the window, waits for that, clicks into the entry and types, so the
// steps keep their order.
std::chrono::steady_clock::time_point ProgramUnderX::typeAndReturn(const std::string& window,
                                                                   const std::string& text) const {
    const auto typed = xTool({"xdotool", "windowfocus", "--sync", window, "mousemove", "--window",
                              window, std::to_string(kEntryX), std::to_string(kEntryY), "click",
                              "1", "type", "--delay", "30", text});
    if (typed.status != 0)
        throw ProgramUnderXError("xdotool could not type into window " + window);
    // No window is named, so the key goes to whatever holds the focus, which the call above has
    // set. Sending it separately lets the time be taken right after it.
    const auto pressed = xTool({"xdotool", "key", "Return"});
    const auto when = std::chrono::steady_clock::now();
    if (pressed.status != 0)
        throw ProgramUnderXError("xdotool could not press Return");
    return when;
}

// The three waits have 60 seconds each, not together. Callers raise ordinal by one per turn and
// pass the same picture variable, so that answer and picture stay in step.
std::chrono::steady_clock::time_point
ProgramUnderX::answerCaptcha(const std::string& title, int ordinal, std::string& picture) const {
    const std::string window = waitForWindow(title, std::chrono::seconds(60));
    const std::string answer = captchaAnswer(ordinal, std::chrono::seconds(60));
    picture = waitForCaptchaPicture(window, picture, std::chrono::seconds(60));
    // The entry is emptied and the portal's password typed again just after
    // a new picture shows; an operator reads the picture before answering.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return typeAndReturn(window, answer);
}

// The limit covers only the wait for the box; reading has its own 10 seconds.
std::string ProgramUnderX::errorBoxText(std::chrono::milliseconds limit) const {
    const std::string box = waitForWindow("Error", limit);
    // Read off the screen as the operator reads it: a message box offers its
    // text to nothing else on X11. Twice the size reads reliably.
    const auto picture = home_.home() / "error-box.png";
    std::string text;
    pollUntil(std::chrono::seconds(10), std::chrono::milliseconds(300), [&] {
        if (xTool({"import", "-silent", "-window", box, "-resize", "200%", picture.string()})
                .status != 0)
            return false;
        const auto read = xTool({"tesseract", picture.string(), "-"});
        text = read.status == 0 ? read.output : std::string();
        // Tesseract ends a page with a form feed, so a blank read is not an empty string. Blank
        // reads are retried, and the last one is returned if time runs out.
        return text.find_first_not_of(" \n\f") != std::string::npos;
    });
    return text;
}

// Returns once the key is sent, without waiting for the box to close.
void ProgramUnderX::dismissErrorBox() const {
    const std::string box = waitForWindow("Error", std::chrono::seconds(5));
    if (xTool({"xdotool", "windowfocus", "--sync", box, "key", "Return"}).status != 0)
        throw ProgramUnderXError("xdotool could not press Return in the error box");
}

std::optional<int> ProgramUnderX::waitForExit(std::chrono::milliseconds limit) {
    return program_->waitForExit(limit);
}

std::string ProgramUnderX::output() const {
    return fileText(home_.home() / "program.out");
}

std::string ProgramUnderX::errors() const {
    return fileText(home_.home() / "program.err");
}

std::vector<int> ProgramUnderX::processesOfThisRun() const {
    return liveProcessesWithEnvironment(std::string(kRunMark) + "=" + mark_);
}

// The program itself counts while it runs, so call this after it ended. Entries look like "4242
// chrome".
std::vector<std::string> ProgramUnderX::leftoversAfter(std::chrono::milliseconds limit) const {
    std::vector<std::string> named;
    for (int pid : processesLeftBehind(std::string(kRunMark) + "=" + mark_, limit))
        named.push_back(std::to_string(pid) + " " + processName(pid));
    return named;
}

void ProgramUnderX::saveScreenshot(const std::filesystem::path& file) const {
    if (xTool({"import", "-silent", "-window", "root", file.string()}).status != 0)
        throw ProgramUnderXError("import could not save the screen to " + file.string());
}

} // namespace corvath::testing
