/*
 * Wraps an OpenSSL EVP digest context set up for SHA-256: Update feeds bytes and FinishHex ends
 * the digest once, returning lowercase hex. Any failure sets m_failed, after which updates are
 * skipped and FinishHex returns an empty string. Sha256OfFile streams a file through it, and
 * SameDigest matches an expected digest against a computed one.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

#include <cstdio>

namespace platform {

Sha256::Sha256()
    : m_context(EVP_MD_CTX_new())
{
    m_failed = !m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::Update(const void* data, std::size_t size)
{
    if (!m_failed && size > 0)
        m_failed = EVP_DigestUpdate(m_context, data, size) != 1;
}

std::string Sha256::FinishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (m_failed || EVP_DigestFinal_ex(m_context, digest, &length) != 1)
    {
        m_failed = true;
        return {};
    }
    m_failed = true; // (finished: further updates are ignored)
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i)
    {
        // Two digits per byte, high half first: 0x3c gives "3c".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

bool SameDigest(std::string_view digestHex, std::string_view actualHex)
{
    // An empty actual digest means hashing failed, so it never matches, even an empty expected
    // one.
    if (actualHex.empty() || digestHex.size() != actualHex.size())
        return false;
    for (std::size_t i = 0; i < digestHex.size(); ++i)
    {
        char c = digestHex[i];
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != actualHex[i])
            return false;
    }
    return true;
}

std::string Sha256OfFile(const std::string& path)
{
    // The "e" opens with close-on-exec, so children started meanwhile don't inherit the file.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return {};
    Sha256 digest;
    char buffer[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        digest.Update(buffer, got);
    // A read error gives an empty result, not a digest of partial contents.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? std::string() : digest.FinishHex();
}

} // namespace platform
