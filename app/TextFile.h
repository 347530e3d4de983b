#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvath {

// The files the operator prepares by hand are small; anything bigger is a
// mistake (a wrong file, a device) and is not read.
constexpr std::size_t maxInputFileSize = 64 * 1024;

// The whole file as UTF-8 text. Takes UTF-8, with or without a byte order
// mark, and UTF-16 in either byte order with its mark (what Windows Notepad
// saves as "Unicode"). UnreadableInputFile, naming the file and the reason,
// for anything else: no regular file (a folder, a FIFO, a device), more than
// maxInputFileSize bytes, or bytes in neither encoding. The file must exist.
std::string readTextFile(const std::filesystem::path& file);

// The bytes as UTF-8 text by the rules above; empty text when they are in
// neither encoding is told apart by `ok`.
std::string decodeText(std::string_view bytes, bool& ok);

} // namespace corvath
