#include "os/CredentialStore.h"

#include "os/WideText_windows.h"

#include <wincred.h>

namespace corvath::os {

namespace {

struct CredentialFree {
    void operator()(CREDENTIALW* credential) const {
        // The blob is this process's copy of the password.
        if (credential->CredentialBlob != nullptr)
            ::SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
        ::CredFree(credential);
    }
};

// A UTF-16 copy of a password, wiped when it goes.
class WipedWideText {
  public:
    explicit WipedWideText(std::wstring text) : text_(std::move(text)) {}
    WipedWideText(const WipedWideText&) = delete;
    WipedWideText& operator=(const WipedWideText&) = delete;
    ~WipedWideText() { ::SecureZeroMemory(text_.data(), text_.size() * sizeof(wchar_t)); }
    const std::wstring& text() const { return text_; }

  private:
    std::wstring text_;
};

std::wstring targetName(const std::string& portalUser) {
    return widen("Corvath/GST portal/" + portalUser);
}

std::string quoted(const std::string& portalUser) {
    return "portal user \"" + portalUser + "\"";
}

std::string systemWords(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring words(buffer != nullptr ? buffer : L"", length);
    ::LocalFree(buffer);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L' ' || words.back() == L'.'))
        words.pop_back();
    if (words.empty())
        return "error " + std::to_string(code);
    return narrow(words) + " (error " + std::to_string(code) + ")";
}

[[noreturn]] void throwFor(DWORD code, const std::string& what) {
    // A logon without a profile (a service, a network logon) has no
    // Credential Manager at all.
    if (code == ERROR_NO_SUCH_LOGON_SESSION)
        throw StoreUnavailable(StoreUnavailable::Reason::NoStore,
                               "cannot " + what +
                                   ": this logon session has no Windows Credential Manager (" +
                                   systemWords(code) + ")");
    throw StoreError("cannot " + what + " in the Windows Credential Manager: " + systemWords(code));
}

class CredentialManagerStore final : public CredentialStore {
  public:
    std::optional<std::string> lookUp(const std::string& portalUser) override {
        const std::wstring target = targetName(portalUser);
        CREDENTIALW* found = nullptr;
        if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_NOT_FOUND)
                return std::nullopt;
            throwFor(code, "look up the password of " + quoted(portalUser));
        }
        const std::unique_ptr<CREDENTIALW, CredentialFree> credential(found);
        // Written as UTF-16, as the Credential Manager window writes one a
        // user adds by hand; an odd byte at the end belongs to no letter.
        const WipedWideText password(
            std::wstring(reinterpret_cast<const wchar_t*>(credential->CredentialBlob),
                         credential->CredentialBlobSize / sizeof(wchar_t)));
        return narrow(password.text());
    }

    void remember(const std::string& portalUser, const std::string& password) override {
        std::wstring target = targetName(portalUser);
        std::wstring userName = widen(portalUser);
        const WipedWideText secret(widen(password));
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.UserName = userName.data();
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        credential.CredentialBlobSize = static_cast<DWORD>(secret.text().size() * sizeof(wchar_t));
        // CredWriteW only reads the blob, whatever its type says.
        credential.CredentialBlob =
            reinterpret_cast<BYTE*>(const_cast<wchar_t*>(secret.text().data()));
        if (!::CredWriteW(&credential, 0))
            throwFor(::GetLastError(), "store the password of " + quoted(portalUser));
    }

    void forget(const std::string& portalUser) override {
        const std::wstring target = targetName(portalUser);
        if (!::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
            const DWORD code = ::GetLastError();
            if (code != ERROR_NOT_FOUND)
                throwFor(code, "remove the password of " + quoted(portalUser));
        }
    }
};

} // namespace

// The Credential Manager is the system's own service, not a program of the
// user's session that could be frozen, so its calls need no deadline.
std::unique_ptr<CredentialStore> CredentialStore::open(std::chrono::milliseconds) {
    // A read of a name nobody uses tells whether this logon has a store.
    CREDENTIALW* found = nullptr;
    if (::CredReadW(L"Corvath/GST portal", CRED_TYPE_GENERIC, 0, &found)) {
        CredentialFree()(found);
    } else if (const DWORD code = ::GetLastError(); code == ERROR_NO_SUCH_LOGON_SESSION) {
        throwFor(code, "open the password store");
    }
    return std::make_unique<CredentialManagerStore>();
}

} // namespace corvath::os
