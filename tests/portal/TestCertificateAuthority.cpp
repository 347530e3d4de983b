/*
 * Builds X.509 certificates in memory with OpenSSL: a self-signed root made once in the
 * constructor, and server certificates signed with the root's key on request. Both take the same
 * path: create a key, fill in the fields, set the issuer, add the extensions and sign last,
 * because the signature covers everything set before it. The root's private key stays in the
 * object, and only its certificate is written out, as the PEM file a client loads to trust what
 * the root signed.
 */
#include "TestCertificateAuthority.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace corvath::portal::testing {

namespace {

std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> newKey() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!key) {
        throw std::runtime_error("cannot create a test key");
    }
    return key;
}

std::unique_ptr<X509, decltype(&X509_free)> newCertificate(EVP_PKEY* key, const std::string& cn,
                                                           long serial) {
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    X509* cert = certificate.get();
    // The version field counts from zero, so 2 means X.509 version 3, the one that allows
    // extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from one hour ago, so a peer whose clock runs slightly behind still accepts it, until
    // 30 days from now (3600 * 24 * 30 = 2592000 seconds).
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 30);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509_set_pubkey(cert, key);
    return certificate;
}

void addExtensions(X509* cert, X509* issuer,
                   std::initializer_list<std::pair<int, const char*>> extensions) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Extension values are computed from these two certificates: "hash" digests the subject's
    // public key and "keyid" copies the issuer's key identifier. The public key must therefore be
    // set before the extensions are added.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (extension == nullptr) {
            throw std::runtime_error("bad certificate extension");
        }
        // X509_add_ext appends a copy, so the extension made here still has to be freed.
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName)
    : key_(newKey()), certificate_(newCertificate(key_.get(), commonName, 1)) {
    X509* cert = certificate_.get();
    // Issuer and subject are the same name, which together with signing by its own key makes this
    // a root.
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    addExtensions(cert, cert,
                  {{NID_basic_constraints, "critical,CA:TRUE"},
                   {NID_key_usage, "critical,keyCertSign,cRLSign"},
                   {NID_subject_key_identifier, "hash"}});
    // X509_sign returns the signature's size, so zero is the failure value.
    if (X509_sign(cert, key_.get(), EVP_sha256()) == 0) {
        throw std::runtime_error("cannot sign the test CA");
    }
}

void TestCertificateAuthority::writeCertificate(const std::filesystem::path& file) const {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "wb"),
                                                           std::fclose);
    if (!out || PEM_write_X509(out.get(), certificate_.get()) != 1) {
        throw std::runtime_error("cannot write the test CA");
    }
}

TestCertificateAuthority::ServerIdentity TestCertificateAuthority::issueForLoopback() const {
    auto key = newKey();
    auto certificate = newCertificate(key.get(), "127.0.0.1", 2);
    X509* cert = certificate.get();
    X509_set_issuer_name(cert, X509_get_subject_name(certificate_.get()));
    // The "keyid" entry needs the root's subject key identifier, which the constructor has already
    // added.
    addExtensions(cert, certificate_.get(),
                  {{NID_basic_constraints, "critical,CA:FALSE"},
                   {NID_ext_key_usage, "serverAuth"},
                   {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                   {NID_authority_key_identifier, "keyid"}});
    if (X509_sign(cert, key_.get(), EVP_sha256()) == 0) {
        throw std::runtime_error("cannot sign the test server certificate");
    }
    return {std::move(key), std::move(certificate)};
}

} // namespace corvath::portal::testing
