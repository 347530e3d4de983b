#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace corvath::portal::testing {

// A throwaway certificate authority: a root that nothing else trusts, and
// server certificates for 127.0.0.1 signed by it.
class TestCertificateAuthority {
  public:
    explicit TestCertificateAuthority(const std::string& commonName);

    void writeCertificate(const std::filesystem::path& file) const;

    struct ServerIdentity {
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
        std::unique_ptr<X509, decltype(&X509_free)> certificate;
    };
    // A certificate for the address 127.0.0.1 and the name localhost.
    ServerIdentity issueForLoopback() const;

  private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
    std::unique_ptr<X509, decltype(&X509_free)> certificate_;
};

} // namespace corvath::portal::testing
