/*
 * Builds a certificate authority and a server certificate in memory with OpenSSL, and writes them
 * out as PEM on request. Each certificate goes through the same order: fields, extensions,
 * signature. The signature covers what was put in before it, so a later change would make it
 * invalid. The authority comes first, because the server certificate takes its issuer name and
 * authority key identifier from it and is signed with its key.
 */
#include "localportal/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace localportal {
namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ExtensionFree {
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};

[[noreturn]] void fail(const std::string& what) {
    throw CertificateError("cannot make the test certificates: " + what);
}

KeyHandle makeKey() {
    // P-256 keys take a millisecond where RSA takes a noticeable pause at
    // every start; every client of the stand-in accepts them.
    KeyHandle key(EVP_EC_gen("P-256"));
    if (!key) {
        fail("key generation failed");
    }
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Values such as "hash" and "keyid:always" are worked out from the certificates in this
    // context. For the self-signed authority, issuer and subject are the same object.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, ExtensionFree> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext stores a copy, so the handle still has to free this one; -1 appends at the end.
    if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1) {
        fail(std::string("extension ") + OBJ_nid2sn(nid));
    }
}

void setRandomSerial(X509* certificate) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        fail("no random serial");
    }
    bytes[0] &= 0x7f; // a positive serial
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    // The number is written into the serial the certificate already owns. The BIGNUM stays ours
    // and is freed on both paths, before fail() throws.
    if (number == nullptr ||
        BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) == nullptr) {
        BN_free(number);
        fail("serial");
    }
    BN_free(number);
}

// A null issuer means self-signed: the issuer name is then copied from the certificate's own
// subject, which must be filled in by that point. The result is still unsigned, so that the caller
// can add extensions.
CertificateHandle makeCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, long days) {
    CertificateHandle certificate(X509_new());
    if (!certificate) {
        fail("X509_new");
    }
    // The field counts from zero: 2 stands for X.509 version 3, the one that allows extensions.
    X509_set_version(certificate.get(), 2);
    setRandomSerial(certificate.get());
    // A day back covers clock skew between this process and the client.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600);
    // Counted from now and not from the start date above, so 365 days gives a span of 366.
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), days * 24L * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Corvath local portal"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate.get(),
                         X509_get_subject_name(issuer ? issuer : certificate.get()));
    return certificate;
}

// Whether both halves of the ECDSA signature are 32 bytes long. Wine's
// certificate check gets a signature wrong when either is shorter (a leading
// zero byte, about one signature in 64), which failed every HTTPS test of a
// Windows test run whose portal happened to draw one; real Windows does not.
bool signatureHalvesFullLength(const X509* certificate) {
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, certificate);
    if (signature == nullptr) {
        return false;
    }
    // d2i_ECDSA_SIG advances the pointer it is given, so it gets this local one. The bytes
    // themselves belong to the certificate and are not freed here.
    const unsigned char* bytes = ASN1_STRING_get0_data(signature);
    ECDSA_SIG* decoded = d2i_ECDSA_SIG(nullptr, &bytes, ASN1_STRING_length(signature));
    if (decoded == nullptr) {
        return false;
    }
    // BN_num_bytes leaves out leading zero bytes, so a half below 2^248 counts as 31 or fewer.
    const bool full = BN_num_bytes(ECDSA_SIG_get0_r(decoded)) == 32 &&
                      BN_num_bytes(ECDSA_SIG_get0_s(decoded)) == 32;
    ECDSA_SIG_free(decoded);
    return full;
}

// ECDSA signing draws a fresh random value each time, so signing again gives
// another signature of the same certificate.
void sign(X509* certificate, EVP_PKEY* key) {
    // The bound ends the loop for a key that cannot give two 32-byte halves, such as one on a
    // smaller curve.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (X509_sign(certificate, key, EVP_sha256()) == 0) {
            fail("signing");
        }
        if (signatureHalvesFullLength(certificate)) {
            return;
        }
    }
    fail("no full-length signature in 100 signings");
}

void writePem(const std::filesystem::path& path, const std::string& text, bool secret) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The mode is narrowed while the file is still empty; doing it after the write would leave the
    // key open to others for a moment.
    if (secret) {
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    }
    out << text;
    // Closing flushes the buffer, so a full disk shows in the state tested next. Left to the
    // destructor, that error would go unnoticed.
    out.close();
    if (!out) {
        fail("cannot write " + path.string());
    }
}

std::string bioText(BIO* bio) {
    // The buffer belongs to the BIO and has no terminating null, hence the copy by length before
    // the caller's handle frees it.
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string certificatePem(X509* certificate) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) {
        fail("PEM encoding of a certificate");
    }
    return bioText(bio.get());
}

std::string keyPem(EVP_PKEY* key) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // The null cipher and password arguments leave the key unencrypted, so loading it takes no
    // passphrase.
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        fail("PEM encoding of a key");
    }
    return bioText(bio.get());
}

} // namespace

TestCertificates::TestCertificates() : caKey_(makeKey()), serverKey_(makeKey()) {
    caCertificate_ = makeCertificate("Corvath local portal test CA", caKey_.get(), nullptr, 3650);
    addExtension(caCertificate_.get(), caCertificate_.get(), NID_basic_constraints,
                 "critical,CA:TRUE");
    addExtension(caCertificate_.get(), caCertificate_.get(), NID_key_usage,
                 "critical,keyCertSign,cRLSign");
    // Must be in place before the server certificate asks for "keyid:always", which copies this
    // identifier and fails when the issuer has none.
    addExtension(caCertificate_.get(), caCertificate_.get(), NID_subject_key_identifier, "hash");
    sign(caCertificate_.get(), caKey_.get());

    // Browsers refuse server certificates valid for more than 398 days.
    serverCertificate_ = makeCertificate("localhost", serverKey_.get(), caCertificate_.get(), 365);
    X509* server = serverCertificate_.get();
    addExtension(server, caCertificate_.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server, caCertificate_.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(server, caCertificate_.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server, caCertificate_.get(), NID_subject_key_identifier, "hash");
    addExtension(server, caCertificate_.get(), NID_authority_key_identifier, "keyid:always");
    // Clients match the host they called against these names; modern ones ignore the common name.
    addExtension(server, caCertificate_.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    sign(server, caKey_.get());
}

std::filesystem::path TestCertificates::writeTo(const std::filesystem::path& folder) const {
    std::filesystem::create_directories(folder);
    writePem(folder / "server-key.pem", keyPem(serverKey_.get()), true);
    writePem(folder / "server.pem", certificatePem(serverCertificate_.get()), false);
    const auto ca = folder / "ca.pem";
    writePem(ca, certificatePem(caCertificate_.get()), false);
    return ca;
}

} // namespace localportal
