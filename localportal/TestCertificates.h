#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace localportal {

class CertificateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct EvpKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, EvpKeyFree>;
using CertificateHandle = std::unique_ptr<X509, X509Free>;

// A throwaway certificate authority and one server certificate signed by it,
// made fresh at every start so no key outlives the run. The server
// certificate names localhost and 127.0.0.1, the two ways a client may spell
// the host setting.
class TestCertificates {
  public:
    TestCertificates();

    // Writes ca.pem (what clients trust), server.pem and server-key.pem (the
    // key readable by the owner only). Returns the path of ca.pem.
    std::filesystem::path writeTo(const std::filesystem::path& folder) const;

    EVP_PKEY* serverKey() const { return serverKey_.get(); }
    X509* serverCertificate() const { return serverCertificate_.get(); }
    X509* caCertificate() const { return caCertificate_.get(); }

  private:
    KeyHandle caKey_;
    CertificateHandle caCertificate_;
    KeyHandle serverKey_;
    CertificateHandle serverCertificate_;
};

} // namespace localportal
