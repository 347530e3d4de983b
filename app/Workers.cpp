#include "app/Workers.h"

#include "app/GuiThread.h"

#include <exception>
#include <iostream>
#include <thread>
#include <typeinfo>

namespace corvath {

void Workers::start(const std::string& name, std::function<void()> body) {
    ++running_;
    std::thread([this, name, body = std::move(body)] {
        try {
            body();
        } catch (const ProgramClosing&) {
            // Shutdown is under way; nothing to report.
        } catch (const std::exception& failure) {
            if (!closing_)
                std::cerr << "Exception in thread " << name << ":\n"
                          << typeid(failure).name() << ": " << failure.what() << std::endl;
        } catch (...) {
            if (!closing_)
                std::cerr << "Exception in thread " << name << ": unknown failure" << std::endl;
        }
        --running_;
    }).detach();
}

} // namespace corvath
