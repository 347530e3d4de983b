#include "os/RemoveOnDeath.h"

// No helper on Windows yet: a Job Object ends processes, not files, and
// FILE_FLAG_DELETE_ON_CLOSE cannot be taken back once the file is complete
// and is to be renamed into place. A killed program's files stay until their
// owner's next start removes them.

namespace corvath::os {

class RemoveOnDeath::Helper {};

RemoveOnDeath::RemoveOnDeath() = default;
RemoveOnDeath::~RemoveOnDeath() = default;

bool RemoveOnDeath::active() const noexcept {
    return false;
}

void RemoveOnDeath::announce(const std::filesystem::path&) noexcept {}
void RemoveOnDeath::withdraw(const std::filesystem::path&) noexcept {}

} // namespace corvath::os
