/*
 * Passes a job's reports straight on to the window: texts and progress go to its status methods,
 * debug and plain lines to its log, and the error box and the close to the window itself.
 */
#include "app/GuiStatusSink.h"

#include "app/GUI.h"

namespace corvath {

void GuiStatusSink::processing(const std::string& text) {
    gui_.setProcessingText(text);
}

void GuiStatusSink::period(const std::string& text) {
    gui_.setPeriodText(text);
}

void GuiStatusSink::addProgress(Fraction share) {
    gui_.updateProgressBar(share);
}

void GuiStatusSink::debug(const std::string& text) {
    gui_.debugLog().debug(text);
}

void GuiStatusSink::print(const std::string& text) {
    gui_.debugLog().print(text);
}

void GuiStatusSink::errorBox(const std::string& text) {
    gui_.showErrorBox(text);
}

void GuiStatusSink::close() {
    gui_.on_close();
}

} // namespace corvath
