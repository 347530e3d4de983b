#pragma once

#include "jobs/StatusSink.h"

namespace corvath {

class GUI;

// What a job reports, shown through the application object's own status
// operations, which carry each change to the GUI thread and wait for it.
class GuiStatusSink : public jobs::StatusSink {
  public:
    explicit GuiStatusSink(GUI& gui) : gui_(gui) {}

    void processing(const std::string& text) override;
    void period(const std::string& text) override;
    void addProgress(Fraction share) override;
    void debug(const std::string& text) override;
    void print(const std::string& text) override;
    void errorBox(const std::string& text) override;
    void close() override;

  private:
    GUI& gui_;
};

} // namespace corvath
