#pragma once

#include <stdexcept>
#include <string>

namespace localportal {

class CompressionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Content-Encoding bodies made here rather than by httplib, so a scripted
// reply can be compressed, cut short or both, independent of what the client
// offered in Accept-Encoding.
std::string gzipCompress(const std::string& plain);
std::string brotliCompress(const std::string& plain);

} // namespace localportal
