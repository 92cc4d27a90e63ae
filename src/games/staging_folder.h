// A library's staging folder "<library>/downloading" and the names the launcher makes in it: an
// installation downloads and unpacks in "<appid>" (its package "game.zip", its unpack folder "extract"),
// a game update unpacks in "<appid>-update".
//
// The user may have made "downloading" a link to a folder of their own elsewhere (a bigger disk), where
// their own files may lie beside ours. So whatever removes staging folders keeps to these names, and to
// real folders of this user by them: another name, a link, a file or another user's folder by our name is
// left as it is, and so is what a link leads to. "downloading" itself goes only when it is the real folder
// we made in the library and nothing is left in it; a link there is the user's setting and stays.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

inline constexpr const char* kStagingFolderName = "downloading";
// In a game's staging folder: the package, and the folder it is unpacked into.
inline constexpr const char* kPackageFileName = "game.zip";
inline constexpr const char* kExtractFolderName = "extract";

// What a name in a staging folder is to the launcher.
enum class StagingName
{
    Game,    // "<appid>": an installation's
    Update,  // "<appid>-update": a game update's
    Other,   // none of ours
};
// The kind of `name`; `appid` (may be null) gets the appid of a Game or Update name.
StagingName ClassifyStagingName(std::string_view name, int* appid = nullptr);

// The name a game update of `appid` unpacks in: "<appid>-update".
std::string UpdateStagingName(int appid);

// Removes "downloading" from `library` (its real path) when it is the real folder we made there and
// nothing is left in it.
void RemoveEmptyStagingFolder(const std::filesystem::path& library);

// The failure reason of an installation or a game update whose staging folder (or the library it lies in)
// could not be made or used for another reason than another user's access (those say so, with
// platform::UntrustedFolderReason): "Cannot create download folder: <the folder `result` refused>", or
// `folder` where it names none.
std::string CannotCreateStagingReason(const platform::FolderResult& result, const std::filesystem::path& folder);

// The failure reason of a staging folder (or "downloading") that `result` refused, saying why:
// - where another user could change it (a "downloading" with a default access list or in a folder others
//   can write, another user's folder, or a link there to a folder others can write or to another user's
//   folder, told by the folder it leads to), platform::UntrustedFolderReason, which the page tells with
//   what to do;
// - a link that leads nowhere or to something that is not a folder, or something else than a folder by
//   the name: "Download folder link leads nowhere: <path>", "Download folder link leads to no folder:
//   <path>", "Download folder is no folder: <path>";
// - else CannotCreateStagingReason.
std::string StagingFolderRefusal(const platform::FolderResult& result, const std::filesystem::path& folder);

// Where RemakeOwnFolder refused to make `folder` (one of our working folders) because a file or a link of
// the user's has its name: "Staging name taken: <folder>", the reason that names it so that it can be
// moved. Nothing for any other result.
std::optional<std::string> StagingNameTaken(const platform::FolderResult& result, const std::filesystem::path& folder);
