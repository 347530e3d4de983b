#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace corvath::testing {

// The file's bytes, or a text that says it is missing (so an expectation on
// the content names the file instead of comparing with an empty text).
inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "(missing " + file.filename().string() + ")";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the text as the file's whole content, creating its folders.
inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace corvath::testing
