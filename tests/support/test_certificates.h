// A certificate authority of a test's own and a server certificate it signed, made at run time, so a
// test can serve https on 127.0.0.1 and have a client trust exactly that authority (and nothing is
// installed into the system's store).
#pragma once

#include <filesystem>

namespace testing_support {

struct TestCertificates
{
    std::filesystem::path authority;    // the authority's certificate (PEM): what the client trusts
    std::filesystem::path certificate;  // the server's certificate (PEM), for "localhost" and 127.0.0.1
    std::filesystem::path key;          // the server's private key (PEM)
};

// Writes the three files into `folder` (created when missing). Throws std::runtime_error on a failure.
TestCertificates MakeTestCertificates(const std::filesystem::path& folder);

} // namespace testing_support
