// POSIX access control lists for fixtures, in the binary form the system keeps them in the extended
// attributes "system.posix_acl_access" and "system.posix_acl_default", so that no tool is needed to
// plant one. A list is written as setfacl shows it: "u::rwx,u:1002:rwx,g::r-x,m::rwx,o::r-x".
#pragma once

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace testing_support {

// The bytes of the list `entries` ("u::rwx,u:1002:rw-,g::r-x,g:100:rwx,m::rwx,o::r-x"), its entries put in
// the order the kernel asks (by kind, then by id).
inline std::string AccessListBytes(std::string_view entries)
{
    struct Entry
    {
        uint16_t tag;
        uint32_t id;
        uint16_t perm;
    };
    std::vector<Entry> parsed;
    std::istringstream in{std::string(entries)};
    for (std::string item; std::getline(in, item, ',');)
    {
        const size_t first = item.find(':');
        const size_t second = item.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos || item.size() != second + 4)
            throw std::invalid_argument("not an entry: " + item);
        const std::string kind = item.substr(0, first);
        const std::string id = item.substr(first + 1, second - first - 1);
        const std::string perm = item.substr(second + 1);
        const uint16_t bits = (perm[0] == 'r' ? 4 : 0) | (perm[1] == 'w' ? 2 : 0) | (perm[2] == 'x' ? 1 : 0);
        uint16_t tag = 0;
        if (kind == "u")
            tag = id.empty() ? 0x01 : 0x02;
        else if (kind == "g")
            tag = id.empty() ? 0x04 : 0x08;
        else if (kind == "m")
            tag = 0x10;
        else if (kind == "o")
            tag = 0x20;
        else
            throw std::invalid_argument("not an entry: " + item);
        parsed.push_back({tag, id.empty() ? 0xFFFFFFFFu : static_cast<uint32_t>(std::stoul(id)), bits});
    }
    std::sort(parsed.begin(), parsed.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.tag, a.id) < std::tie(b.tag, b.id); });
    std::string bytes;
    const auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);  // (the version)
    for (const Entry& entry : parsed)
    {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// Gives `path` (not followed when a link) the list `entries` as its access list, or with `inherited` as
// its default one; 0, or the errno of the failure: EOPNOTSUPP where its file system keeps no lists,
// EINVAL where an id it names is not mapped in this user namespace.
inline int WriteAccessList(const std::filesystem::path& path, std::string_view entries, bool inherited = false)
{
    const std::string bytes = AccessListBytes(entries);
    const char* name = inherited ? "system.posix_acl_default" : "system.posix_acl_access";
    return lsetxattr(path.c_str(), name, bytes.data(), bytes.size(), 0) == 0 ? 0 : errno;
}

} // namespace testing_support
