#include "app/Workers.h"

#include "app/GuiThread.h"
#include "jobs/CancelToken.h"

#include <exception>
#include <iostream>
#include <thread>
#include <typeinfo>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#endif

namespace corvath {

namespace {
// The failure's type as its source names it, for the report on standard error.
std::string typeNameOf(const std::exception& failure) {
    const char* raw = typeid(failure).name();
#if defined(__GNUG__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    if (status == 0 && readable)
        return readable.get();
#endif
    return raw;
}
} // namespace

void Workers::start(const std::string& name, std::function<void()> body) {
    ++running_;
    std::thread([this, name, body = std::move(body)] {
        try {
            body();
        } catch (const ProgramClosing&) {
            // Shutdown is under way; nothing to report.
        } catch (const jobs::Cancelled&) {
            // The window was closed while the worker paused or retried.
        } catch (const jobs::RunEnded&) {
            // A step ended the run on purpose, silently; the window keeps its status.
        } catch (const std::exception& failure) {
            if (!closing_)
                std::cerr << "Exception in thread " << name << ":\n"
                          << typeNameOf(failure) << ": " << failure.what() << std::endl;
        } catch (...) {
            if (!closing_)
                std::cerr << "Exception in thread " << name << ": unknown failure" << std::endl;
        }
        --running_;
    }).detach();
}

} // namespace corvath
