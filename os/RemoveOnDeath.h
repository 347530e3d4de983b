#pragma once

#include <filesystem>
#include <memory>

namespace corvath::os {

// Files that must not outlive this program: the ones announced here and not
// withdrawn yet are removed once this object ends, or once this program dies
// in any way, SIGKILL and crashes included.
//
// On POSIX a small helper process of its own does that: it keeps the list
// this object sends it and removes what is still on it when the connection
// from this program closes. On Windows there is no such helper yet: the
// files of a killed program stay until whoever owns them cleans up on its
// next start, and active() says false.
//
// Thread-safe. The helper starts with the object; when it cannot be started
// the object stays inactive rather than failing the work it guards.
class RemoveOnDeath {
  public:
    RemoveOnDeath();
    ~RemoveOnDeath();
    RemoveOnDeath(const RemoveOnDeath&) = delete;
    RemoveOnDeath& operator=(const RemoveOnDeath&) = delete;

    // Whether announced files are removed should this program die.
    bool active() const noexcept;

    // Announce a file right after creating it (before, its name might still
    // be somebody else's), and withdraw it once it has been renamed or
    // removed. Paths are made absolute here, against the current folder.
    void announce(const std::filesystem::path& file) noexcept;
    void withdraw(const std::filesystem::path& file) noexcept;

  private:
    class Helper;
    std::unique_ptr<Helper> helper_;
};

} // namespace corvath::os
