#pragma once

#include "jobs/Fraction.h"

#include <string>

namespace corvath::jobs {

// What a job may show or say: the window's status surfaces, the debug log and
// standard output, the error box and the one shutdown. The application
// carries each call to the GUI thread and waits for it; a job never touches a
// widget itself. Never give it a secret.
class StatusSink {
  public:
    virtual ~StatusSink() = default;

    // processingLabel
    virtual void processing(const std::string& text) = 0;
    // periodLabel
    virtual void period(const std::string& text) = 0;
    // Adds to the progress bar (the program's total is 100).
    virtual void addProgress(Fraction share) = 0;
    // A debug log line: "[time] [DEBUG] - text".
    virtual void debug(const std::string& text) = 0;
    // A plain line on standard output.
    virtual void print(const std::string& text) = 0;
    // A modal box titled "Error"; returns once the operator dismissed it.
    virtual void errorBox(const std::string& text) = 0;
    // on_close: quits the browser and ends the program. Returns at once.
    virtual void close() = 0;
};

} // namespace corvath::jobs
