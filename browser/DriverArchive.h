#pragma once

#include <filesystem>
#include <string>

namespace corvath::browser {

// Takes the driver out of a downloaded zip archive: the one entry whose last
// path part is `driverName` ("chromedriver", "chromedriver.exe") becomes the
// file `target`, executable. DriverFetchError when the archive cannot be read
// (cut short, damaged), holds no such entry, holds any entry whose path would
// leave the folder it is unpacked in ("../x", "/x", "C:x"), or the file
// cannot be written (a full disk). What was written of `target` may remain:
// the caller unpacks into a folder it removes on failure.
void unpackDriver(const std::filesystem::path& zipFile, const std::string& driverName,
                  const std::filesystem::path& target);

// Whether an entry's path stays inside the folder it is unpacked in: no
// empty name, no root ("/x", "\x"), no drive or stream colon, no ".." part.
bool staysInsideFolder(const std::string& entryName);

} // namespace corvath::browser
