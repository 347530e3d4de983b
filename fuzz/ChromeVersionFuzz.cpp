// What `chrome --version` or the registry query may print, and the driver
// file name made from it. None of these throws; the file name must stay a
// bare name for the `--version` form, since it is joined to a folder.

#include "browser/ChromeVersion.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view output(reinterpret_cast<const char*>(data), size);

    const std::string version = corvath::browser::parseVersionOutput(output);
    if (!version.empty() && (version.front() < '0' || version.front() > '9'))
        std::abort();
    if (version.find_first_not_of("0123456789.") != std::string::npos)
        std::abort();
    const std::string driver = corvath::browser::driverFileName(version);
    if (driver.find_first_of("/\\") != std::string::npos)
        std::abort();

    const std::string registryVersion = corvath::browser::parseRegistryVersion(output);
    if (registryVersion.find_first_of("\r\n") != std::string::npos)
        std::abort();
    corvath::browser::driverFileName(registryVersion);
    return 0;
}
