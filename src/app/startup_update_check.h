// The start-up check of the update program: a start with "--skip-update" alone asks the back end for the
// update program's current version, and when it differs from the version built into the launcher,
// downloads the update program's package, unpacks it, copies the update program found in it into a
// private temporary folder and starts that copy with the instructions to replace the installed update
// program ("--replace-me <installed> --cleanup <zip> <unpack folder>"). The update program does the
// replacement itself.
//
// The transfers are plain libcurl transfers of their own (not the REST client): the process ends right
// after the check. No log file is open in this process: a failed transfer is reported on the terminal
// (the host and libcurl's detailed reason), and nothing else is. Where no web helper lies beside the
// launcher, the launcher opens its own window at once and the check runs beside it on a thread of its
// own (a back end that does not answer would hold the window back for the whole transfer time); the
// launcher's quit ends its transfers.
//
// Guards beyond the plain flow: the package counts only when the server answered 200 with a non-empty
// body and, when the reply names a "sha256", matches it; the package address is either a path on the
// configured server (over https when host.json says so) or a complete http(s) address;
// certificates are verified; extraction goes through the safe zip module; the same offered version is not
// installed twice in a row, so a launcher whose built-in version never matches what the server offers does
// not replace the update program at every start.
#pragma once

#include "core/config_manager.h"
#include "platform/process.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The folder of the private temporary folder that receives the temporary copy of the update program.
inline constexpr const char* kUpdaterTempFolderName = "KZLUpdaterTemp";
// Files in the launcher's folder.
inline constexpr const char* kUpdaterPackageName = "updater_update.zip";
inline constexpr const char* kUpdaterUnpackFolderName = "_updater_update";
// In the data folder: the updater version whose installation was last started, one line of text.
inline constexpr const char* kUpdaterInstalledOfferFile = "updater_installed_offer.txt";

// What the back end offers: the "version" and "url" texts of its reply, found by plain text search.
struct UpdaterOffer
{
    std::string version;
    std::string url;
    std::string sha256; // the package's SHA-256 in hex, when the back end gives one
};

// The text after the first `"<key>":"` in `reply` up to the next double quote; empty when the key is not
// there in exactly that form (no blanks around the colon) or the text has no closing quote. Escapes are
// not decoded.
std::string FindQuotedValue(std::string_view reply, std::string_view key);

// FindQuotedValue of "version", "url" and "sha256".
UpdaterOffer FindUpdaterOffer(std::string_view reply);

// The package address: the back end's `baseUrl` ("<scheme>://host:port") followed by `url` when it is a
// path (starting with "/"), `url` itself when it is a complete "http://" or "https://" address; nothing
// for any other form.
std::optional<std::string> UpdaterPackageUrl(const std::string& baseUrl, const std::string& url);

// The transfer library's write callback of HttpGetString: appends size x count bytes to the std::string
// behind `userdata` and returns that count.
std::size_t CurlWriteToString(char* data, std::size_t size, std::size_t count, void* userdata);

// GET `url` (10 s for the whole transfer, redirects followed over http and https only) and returns the
// body whatever the status; "" on any transfer failure. A transfer ends early, unreported, once
// `cancelled` (when given) is set.
std::string HttpGetString(const std::string& url, const std::atomic<bool>* cancelled = nullptr);

// GET `url` (30 s for the whole transfer, redirects followed over http and https only) into `file`,
// written under a temporary name beside it and renamed into place only when the server answered 200 with
// a non-empty body. On any failure nothing is left at `file` (an older file there is removed too). Ends
// early like HttpGetString.
bool HttpDownloadFile(const std::string& url, const std::filesystem::path& file,
                      const std::atomic<bool>* cancelled = nullptr);

// Unpacks the zip into `folder` with the update package's folder rules (the directory attribute and an
// empty entry without a "." make folders; leading separators are dropped). Entries that would land
// outside the folder are skipped. True when every other entry was written and at least one file was.
bool UnzipToFolder(const std::filesystem::path& zip, const std::filesystem::path& folder);

// What the check needs from its surroundings; tests replace the parts that show or start things.
struct UpdateCheckEnvironment
{
    // The private temporary folder (normally platform::PrivateTempFolder()); KZLUpdaterTemp goes in it.
    // Empty: the copy fails as if it could not be written.
    std::filesystem::path tempFolder;
    // Shows an error message box (caption, text).
    std::function<void(const char* caption, const char* text)> showError;
    // Starts the temporary update program (normally a detached process).
    std::function<platform::ProcessStartResult(const platform::ProcessStartOptions&)> startProcess;
    // Time given to the started copy before the check cleans up.
    std::chrono::milliseconds settleTime{500};
    // Set when the launcher beside which the check runs quits: the transfers end at once (null: never).
    const std::atomic<bool>* cancelled = nullptr;
};

// The real surroundings: the private temporary folder, SDL's message box, a detached process.
UpdateCheckEnvironment DefaultUpdateCheckEnvironment();

// Copies `source` into KZLUpdaterTemp of the environment's temporary folder as the update program
// (executable) and starts that copy with "--replace-me <target> --cleanup <zipPath> <unpackFolder>" in the
// inherited working directory. A failed copy shows "Failed to copy updater to temp", a failed start "Failed
// to start temp updater" (caption "Error"). Waits the settle time after a start. True when the copy runs.
bool StartTempUpdater(const std::filesystem::path& source, const std::filesystem::path& target,
                      const std::filesystem::path& zipPath, const std::filesystem::path& unpackFolder,
                      const UpdateCheckEnvironment& environment);

// The launcher's data folder, where the check reads host.json and the record of the offer last installed:
// "kzlsystem" of `launcherFolder`, taken as platform::EnsureOwnFolders takes it (made when missing, a
// symlink in its place resolved once to its real path and that path checked from the root down). Its real
// path, which the check uses from then on; nothing when it is refused, which the terminal is told: the
// check is then not made (whoever could change the folder could name the back end to fetch a program from).
std::optional<std::filesystem::path> UpdateCheckDataFolder(const std::filesystem::path& launcherFolder);

// The whole check against the back end `host` for the launcher in `launcherFolder`, whose data folder's
// real path is `dataFolder` (UpdateCheckDataFolder). True when a temporary copy of the update program was
// started, or starting it failed with a message box (the caller then starts nothing else); false in every
// other case (the caller starts the web helper). When the reply names a "sha256", a package that does not
// match it is never unpacked or started. The package and its unpack folder are removed again on every road.
bool CheckUpdaterUpdate(const HostConfig& host, const std::filesystem::path& launcherFolder,
                        const std::filesystem::path& dataFolder, const UpdateCheckEnvironment& environment);
