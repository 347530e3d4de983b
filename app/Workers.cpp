#include "app/Workers.h"

#include "app/GuiThread.h"
#include "jobs/CancelToken.h"
#include "jobs/RunStopped.h"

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
            report(name, std::current_exception());
        } catch (const jobs::BrowserSessionLost& lost) {
            if (!closing_)
                std::cerr << "Exception in thread " << name
                          << ":\nbrowser session lost: " << lost.detail() << std::endl;
            report(name, std::current_exception());
        } catch (const std::exception& failure) {
            if (!closing_)
                std::cerr << "Exception in thread " << name << ":\n"
                          << typeNameOf(failure) << ": " << failure.what() << std::endl;
            report(name, std::current_exception());
        } catch (...) {
            if (!closing_)
                std::cerr << "Exception in thread " << name << ": unknown failure" << std::endl;
            report(name, std::current_exception());
        }
        --running_;
    }).detach();
}

void Workers::report(const std::string& name, std::exception_ptr failure) const {
    if (closing_ || !onFailure_)
        return;
    try {
        onFailure_(name, std::move(failure));
    } catch (...) {
        // The window went while the failure was being shown; nothing is left
        // to tell.
    }
}

} // namespace corvath
