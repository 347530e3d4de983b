#include "os/ExecutableSearch.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace corvath::os {

std::optional<std::filesystem::path> findOnPath(const std::string& name) {
    const std::wstring wide = std::filesystem::path(name).wstring();
    wchar_t found[MAX_PATH];
    const DWORD n = ::SearchPathW(nullptr, wide.c_str(), L".exe", MAX_PATH, found, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return std::nullopt;
    return std::filesystem::path(found);
}

} // namespace corvath::os
