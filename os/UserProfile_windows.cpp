#include "os/UserProfile.h"

#include <cstdlib>
#include <string>

namespace corvath::os {

std::optional<std::filesystem::path> userProfileFolder() {
    // _wgetenv keeps non-ASCII profile folders intact.
    const wchar_t* value = _wgetenv(L"USERPROFILE");
    if (value == nullptr || *value == L'\0')
        return std::nullopt;
    return std::filesystem::path(std::wstring(value));
}

} // namespace corvath::os
