// The private temporary folder of this user: what the launcher and the update program call "the system
// temporary folder".
//
// A shared temporary folder lets any other user plant a folder or a symlink under a name we are about to
// use and swap its contents before we run them. So our folder carries this user's id in its name, is
// created 0700, and is only used when it really is a folder (not a symlink) owned by this user. A folder
// of ours with another mode is set back to 0700; one whose default access list still gives others write
// to what is made in it, and anything else, is refused with an error for the caller to log. Sub-folders
// are created and checked the same way.
#pragma once

#include "platform/paths.h"

#include <filesystem>
#include <string_view>

namespace platform {

// The shared folder our private folder is made in: $TMPDIR when it is an absolute path to an existing
// folder, else "/tmp".
std::filesystem::path SystemTempBase(const UserEnvironment& env);

// The folder "halvane-<uid>" in SystemTempBase, created when missing and checked as described above.
FolderResult PrivateTempFolder(const UserEnvironment& env);
FolderResult PrivateTempFolder();

// The folder "halvane-<uid>" in `base`, created and checked the same way.
FolderResult PrivateTempFolderIn(const std::filesystem::path& base);

// The folder `name` inside `parent` (normally PrivateTempFolder), created 0700 when missing and checked
// like it. `name` must be one plain name: empty, ".", "..", and names holding "/", "\" or a NUL byte
// are refused.
FolderResult CreatePrivateSubfolder(const std::filesystem::path& parent, std::string_view name);

// A folder refused for `refusal`; `error` (an errno value, 0 for none) gives the system's text.
FolderProblem RefusedFolder(const std::filesystem::path& path, FolderRefusal refusal, int error = 0);

// A folder refused because it belongs to `owner`, named by account where the password database knows it.
FolderProblem OtherUsersFolder(const std::filesystem::path& path, unsigned owner);

// The result for one refused folder: no path, its description as the error.
FolderResult RefusedFolderResult(FolderProblem problem);

// The text of FolderResult::error for one refused folder: "refusing <path>: it belongs to user <uid>",
// "... it is a symbolic link", "... it is not a folder", "cannot create folder <path>: <system text>",
// "... it is a symbolic link to a folder others can write", "... to a folder of user <name>", ...
std::string DescribeFolderProblem(const FolderProblem& problem);

} // namespace platform
