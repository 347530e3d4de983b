/*
 * Collects stream output in a string under a mutex: both write paths of the buffer take the lock,
 * and text() returns a copy made under it, so a reader keeps a stable snapshot.
 */
#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace corvath::testing {

// An output stream that workers may write to while the test reads it.
class LockedOutput : public std::ostream {
  public:
    // The base is constructed before buffer_, so it may store the address here but must not write
    // through it yet.
    LockedOutput() : std::ostream(&buffer_) {}

    std::string text() const {
        std::lock_guard lock(buffer_.mutex);
        return buffer_.text;
    }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

  private:
    struct Buffer : std::streambuf {
        int_type overflow(int_type c) override {
            if (c != traits_type::eof()) {
                std::lock_guard lock(mutex);
                text.push_back(static_cast<char>(c));
            }
            return c;
        }
        std::streamsize xsputn(const char* data, std::streamsize count) override {
            std::lock_guard lock(mutex);
            text.append(data, static_cast<std::size_t>(count));
            return count;
        }
        mutable std::mutex mutex;
        std::string text;
    };
    Buffer buffer_;
};

} // namespace corvath::testing
