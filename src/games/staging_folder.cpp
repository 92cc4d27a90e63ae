// The names of a library's staging folder (see staging_folder.h).

#include "games/staging_folder.h"

#include <algorithm>
#include <charconv>

#include "core/logger.h"
#include "platform/own_files.h"
#include "platform/trusted_folder.h"

namespace {

// The suffix that ClassifyStagingName strips and UpdateStagingName appends, so both agree on what
// an update folder is called.
constexpr std::string_view kUpdateSuffix = "-update";

// A decimal appid as the launcher writes one: digits only, no sign, no leading zero, within an int.
bool ParseAppid(std::string_view text, int& appid)
{
    // At most nine digits keeps every accepted value below 1000000000, inside a 32-bit int. The
    // leading-zero test also rejects "0" itself, so neither "012" nor "0" is an appid.
    if (text.empty() || text.size() > 9 || text.front() == '0' ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::from_chars(text.data(), text.data() + text.size(), appid).ec == std::errc();
}

} // namespace

StagingName ClassifyStagingName(std::string_view name, int* appid)
{
    int parsed = 0;
    StagingName kind = StagingName::Other;
    // A bare appid is tried first, and an update name only when that fails. "12-update" strips to
    // "12" and gives Update with 12, while "-update" strips to an empty text and stays Other.
    if (ParseAppid(name, parsed))
        kind = StagingName::Game;
    else if (name.ends_with(kUpdateSuffix) && ParseAppid(name.substr(0, name.size() - kUpdateSuffix.size()), parsed))
        kind = StagingName::Update;
    // The caller's appid is written only for our names, so on Other it keeps whatever it held.
    if (appid && kind != StagingName::Other)
        *appid = parsed;
    return kind;
}

std::string UpdateStagingName(int appid)
{
    return std::to_string(appid) + std::string(kUpdateSuffix);
}

void RemoveEmptyStagingFolder(const std::filesystem::path& library)
{
    const platform::OwnRemovalResult removed = platform::RemoveOwnEmptyFolder(library, kStagingFolderName);
    // Only a failed removal is logged; any other outcome of the platform call passes silently.
    if (removed.outcome == platform::OwnRemoval::Failed)
        LogMessage(LogLevel::Warn, "Cannot remove %s: %s", (library / kStagingFolderName).c_str(), removed.error.c_str());
}

std::string CannotCreateStagingReason(const platform::FolderResult& result, const std::filesystem::path& folder)
{
    // When the first problem's path is set, it names the refused folder; an empty list or an empty
    // path falls back to `folder`.
    const bool named = !result.problems.empty() && !result.problems.front().path.empty();
    return "Cannot create download folder: " + (named ? result.problems.front().path : folder).string();
}

std::string StagingFolderRefusal(const platform::FolderResult& result, const std::filesystem::path& folder)
{
    if (platform::IsTrustRefusal(result))
        return platform::UntrustedFolderReason(result.problems.front());
    if (result.problems.empty())
        return CannotCreateStagingReason(result, folder);
    const platform::FolderProblem& problem = result.problems.front();
    switch (problem.refusal)
    {
    case platform::FolderRefusal::LinkToFolderOthersCanWrite:
    case platform::FolderRefusal::LinkToOtherUsersFolder:
    {
        // (told as the folder it leads to is told in a library's way: what to do is done to that folder)
        platform::FolderProblem target = problem;
        std::error_code ec;
        // canonical follows the link to where it leads. When that fails, the reason keeps the
        // link's own path.
        const std::filesystem::path real = std::filesystem::canonical(problem.path, ec);
        if (!ec)
            target.path = real;
        // The link refusal becomes the one its target would get on its own: a link to another
        // user's folder reads as OtherUser, and a link to a folder others can write reads as
        // OpenToOthers.
        target.refusal = problem.refusal == platform::FolderRefusal::LinkToOtherUsersFolder ? platform::FolderRefusal::OtherUser
                                                                                              : platform::FolderRefusal::OpenToOthers;
        return platform::UntrustedFolderReason(target);
    }
    case platform::FolderRefusal::DanglingLink: return "Download folder link leads nowhere: " + problem.path.string();
    case platform::FolderRefusal::LinkToNonFolder: return "Download folder link leads to no folder: " + problem.path.string();
    case platform::FolderRefusal::NotAFolder: return "Download folder is no folder: " + problem.path.string();
    // Refusals without their own wording here fall back to the generic creation failure.
    default: return CannotCreateStagingReason(result, folder);
    }
}

std::optional<std::string> StagingNameTaken(const platform::FolderResult& result, const std::filesystem::path& folder)
{
    if (result.Ok() || result.problems.empty())
        return std::nullopt;
    const platform::FolderRefusal refusal = result.problems.front().refusal;
    // Only a link or a non-folder under the working folder's name counts as the user's item in the
    // way; every other refusal gives nothing.
    if (refusal != platform::FolderRefusal::SymbolicLink && refusal != platform::FolderRefusal::NotAFolder)
        return std::nullopt;
    return "Staging name taken: " + folder.string();
}
