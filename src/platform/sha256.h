// SHA-256 of a byte stream, for checking a downloaded package against the digest its version reply names.
#pragma once

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace platform {

class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Adds bytes to the message.
    void Update(const void* data, std::size_t size);
    // The digest as 64 lower-case hex digits (empty when the digest could not be computed); the object must
    // not be updated afterwards.
    std::string FinishHex();

private:
    EVP_MD_CTX* m_context = nullptr;
    bool m_failed = false;
};

// Whether `digestHex` (any case) names the same digest as the lower-case `actualHex`. An empty
// `actualHex` (a failed digest) matches nothing.
bool SameDigest(std::string_view digestHex, std::string_view actualHex);

// The SHA-256 of the whole file at `path` as lower-case hex; empty when it cannot be read.
std::string Sha256OfFile(const std::string& path);

} // namespace platform
