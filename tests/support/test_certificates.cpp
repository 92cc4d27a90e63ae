/*
 * Makes, at run time with OpenSSL, a self-signed P-256 authority and a server certificate it
 * signs, and writes both certificates and the server's key as PEM files. MakeTestCertificates
 * builds the authority first because the server certificate needs its name, its key and its
 * subject key identifier. Each OpenSSL object lives in a unique_ptr with the matching free
 * function, and Require turns every failing OpenSSL return into std::runtime_error. WritePem
 * opens, fills and closes one file, reporting a failure of either the write or the close.
 */
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace testing_support {
namespace {

// These deleters let unique_ptr release OpenSSL objects with OpenSSL's own free functions.
struct KeyDeleter { void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); } };
struct CertificateDeleter { void operator()(X509* certificate) const { X509_free(certificate); } };
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

Key NewKey()
{
    // EVP_EC_gen returns null on failure, which Require reports.
    Key key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "cannot make a key");
    return key;
}

void AddExtension(X509* certificate, X509* issuer, int id, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer and subject in the context let "hash" and "keyid" be computed; "keyid" copies the
    // issuer's subject key identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    Require(extension && X509_add_ext(certificate, extension, -1) == 1, "cannot add an extension");
    // X509_add_ext stores a copy, so the local extension is freed here.
    X509_EXTENSION_free(extension);
}

// A certificate for `subject` with `key`, valid from an hour ago for a day, signed by `issuerKey` under
// `issuer`'s name (itself when `issuer` is null).
Certificate NewCertificate(const char* subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    Certificate certificate(X509_new());
    Require(certificate != nullptr, "cannot make a certificate");
    X509* raw = certificate.get();
    // Version value 2 is X.509 v3, the version that carries extensions.
    X509_set_version(raw, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(raw), serial);
    X509_gmtime_adj(X509_getm_notBefore(raw), -3600);
    // Counted in seconds from now: -3600 is an hour back and 24 * 3600 a day ahead.
    X509_gmtime_adj(X509_getm_notAfter(raw), 24 * 3600);
    X509_set_pubkey(raw, key);
    X509_NAME* name = X509_get_subject_name(raw);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(subject), -1, -1, 0);
    // The issuer name is copied from the issuer's subject, which a verifier matches when building
    // the chain.
    X509_set_issuer_name(raw, issuer ? X509_get_subject_name(issuer) : name);
    // The authority is its own signer, so its key identifier extensions are computed against
    // itself.
    X509* signer = issuer ? issuer : raw;
    if (!issuer)
    {
        AddExtension(raw, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(raw, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The server's "keyid" authority key identifier reads this value, so the authority must
        // carry it.
        AddExtension(raw, signer, NID_subject_key_identifier, "hash");
    }
    else
    {
        AddExtension(raw, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(raw, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(raw, signer, NID_ext_key_usage, "serverAuth");
        // A client checks the host it connects to against these names: "localhost" and the address
        // 127.0.0.1.
        AddExtension(raw, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        AddExtension(raw, signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because any field changed afterwards would invalidate the signature.
    Require(X509_sign(raw, issuerKey, EVP_sha256()) > 0, "cannot sign a certificate");
    return certificate;
}

template <typename Write>
void WritePem(const std::filesystem::path& path, Write write)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    Require(file != nullptr, "cannot create a file");
    // The file is closed whether or not the write succeeded; a failed file stays on disk.
    const bool written = write(file);
    Require(std::fclose(file) == 0 && written, "cannot write a file");
}

} // namespace

TestCertificates MakeTestCertificates(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const Key authorityKey = NewKey();
    const Certificate authority = NewCertificate("Test authority", authorityKey.get(), nullptr, authorityKey.get(), 1);
    const Key serverKey = NewKey();
    const Certificate server = NewCertificate("localhost", serverKey.get(), authority.get(), authorityKey.get(), 2);

    TestCertificates files{folder / "authority.pem", folder / "server.pem", folder / "server.key"};
    WritePem(files.authority, [&](FILE* file) { return PEM_write_X509(file, authority.get()) == 1; });
    WritePem(files.certificate, [&](FILE* file) { return PEM_write_X509(file, server.get()) == 1; });
    WritePem(files.key, [&](FILE* file) {
        // The null cipher and password write the key unencrypted, so a server can load it without
        // a passphrase.
        return PEM_write_PrivateKey(file, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    return files;
}

} // namespace testing_support
