#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace corvath::testing {

// The file's bytes, or a text that says it is missing (so an expectation on
// the content names the file instead of comparing with an empty text).
inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "(missing " + file.filename().string() + ")";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names of everything in a folder, sorted (none when it does not exist).
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the text as the file's whole content, creating its folders. A file
// that cannot be written stops the test here rather than at a later,
// puzzling expectation.
inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

// A program only its owner may read, write and run: a script standing in for
// a browser, a driver or a tool.
inline void writeProgram(const std::filesystem::path& file, const std::string& text) {
    writeFile(file, text);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

} // namespace corvath::testing
