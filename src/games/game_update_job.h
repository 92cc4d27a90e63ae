// The game updates of the library: the installed-version records, the check against the back end and the
// offers it leaves, and the update job -- one game update at a time on a worker, with its progress and its
// failure text. The job downloads the package (resumed when a kept one belongs to the same version),
// unpacks it over the folder of one copy of the game, writes the installed-version record, drops that
// copy's offer and tells the library, which rescans on the UI thread. A copy whose library folder, a folder
// above it, "common" or the game's folder another user could change is refused before anything is fetched
// (platform::CheckTrustedFolder), with a failure that names the folder (platform::UntrustedFolderReason);
// so is one whose staging folder "downloading/<appid>-update" cannot be made anew there, with a failure
// that names that folder (a file or a link of the user's by its name is left as it is).
//
// A game may be installed in several library folders. Each such copy is named by its library folder, has
// its own recorded version and its own offer, is updated on its own and keeps its own failure: updating
// one copy leaves the others as old as they are, and offered the update.
//
// A job that fails leaves its copy's failure (the reason, in the words of GetUpdateError) until that
// copy's update is started again or the failure dismissed, so a user who was away still sees why the
// game was not updated; another update leaves it as it is, and so does a check the back end does not
// answer.
//
// A copy is not updated while it is uninstalled or its library removed, and neither starts while it
// updates: each side takes its copy or library before it asks the other, so of two that start at once
// one always sees the other.
//
// One check runs at a time: a back end that holds its replies would otherwise gather a check (with its
// thread and connection) per call, and two checks ending out of order would let the older answer win.
//
// Threads. Every call may come from any thread. The check and the job run on workers of the group handed
// to the constructor, whose Stop also ends them (an unpacking included); one mutex guards the offers, the
// check's state and the records' write counts, another the failure text, the games' failures and the
// running job's copy; the libraries being removed keep a lock of their own (library_removals.h); the flag
// and the progress are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "games/library_removals.h"
#include "online/account_service.h"

class ConfigManager;
class NetworkClient;

namespace online {
class WorkerGroup;
}

// Installed-version records and package notes are small; anything larger is not one.
inline constexpr std::uint64_t kVersionRecordLimit = 64 * 1024;

class GameUpdateJob
{
public:
    // Where an update goes, as the library knows it.
    struct Target
    {
        // The listed game's folder name below "common"; empty when the game is not listed (or has none).
        std::string apppath;
        // The game's folder from its manifest, read afresh; empty when it has none.
        std::string gameFolder;
    };

    // What the job and the check ask of the library and tell it, on their workers.
    struct Library
    {
        // The copy of the game in `libraryFolder`: asked before the download (for the folders to check)
        // and once the package is downloaded (for where it goes).
        std::function<Target(int appid, const std::string& libraryFolder)> locate;
        // The library folders of the game's listed copies, in list order; empty when none is listed.
        std::function<std::vector<std::string>(int appid)> copies;
        // The job failed after the download; the library may have changed.
        std::function<void()> reportChange;
        // The copy of the game in `libraryFolder` is being uninstalled (its update would write into a
        // folder being removed); empty: none ever is.
        std::function<bool(int appid, const std::string& libraryFolder)> removing;
    };

    // `config` gives the back end's address and the data folder, `network` downloads and asks (without
    // either a job fails at once and no update is offered). `workers` must outlive every job it starts.
    // `updated` is called on the job's worker once an update is in place, its version recorded and its
    // offer dropped.
    GameUpdateJob(ConfigManager* config, NetworkClient* network, online::WorkerGroup& workers, Library library,
                  std::function<void(int appid)> updated);
    GameUpdateJob(const GameUpdateJob&) = delete;
    GameUpdateJob& operator=(const GameUpdateJob&) = delete;

    // ---- Installed-version records

    // "<data folder>/game_versions/<appid>.tsv".
    std::string GetVersionFilePath(int appid) const;
    // Records `version` as that of the game's copy in `libraryFolder`; the game's other listed copies keep
    // the versions they had. An empty `libraryFolder` records it for every copy. Nothing for an empty
    // version; false when the record cannot be written.
    bool SaveVersion(int appid, const std::string& version, const std::string& libraryFolder = {});
    // The recorded version of the game: the record's first line, "0.0.0" when there is no record.
    std::string ReadInstalledVersion(int appid) const;
    // The recorded version of the copy in `libraryFolder`: its own line in the record when it has one,
    // else the first line.
    std::string ReadInstalledVersion(int appid, const std::string& libraryFolder) const;

    // ---- Checking and offers

    // Checks these games for updates on a worker. A game the back end answers for gets the answer as its
    // offer: the update for its copies whose recorded version differs from the back end's (or, with no
    // copy listed, when the game's record does), or none. Every other game, one it gives no answer for
    // included, keeps the offer it had. A copy updated or installed while the check runs is judged by the
    // version then recorded, so the check does not bring back the offer its update dropped.
    // A call while a check runs starts none. When its games differ from those of the running check, they
    // are checked once more after it: the games of the latest such call, however many came meanwhile.
    void CheckForUpdatesAsync(std::vector<ProfileLibraryGame> games);
    // Asks the back end; true (with its version) when that differs from the game's recorded version.
    bool CheckForUpdate(int appid, std::string& serverVersion);
    // An update is offered for some copy of the game (or for the game itself when none is listed).
    bool HasUpdate(int appid) const;
    // An update is offered for the copy in `libraryFolder`.
    bool HasUpdate(int appid, const std::string& libraryFolder) const;
    // The offered version, empty when none.
    std::string GetAvailableUpdateVersion(int appid) const;
    // Drops the game's offer for every copy.
    void ClearAvailableUpdate(int appid);
    // Drops the offer of the copy in `libraryFolder` (what an installation there or its update leaves);
    // the other copies keep theirs.
    void ClearAvailableUpdate(int appid, const std::string& libraryFolder);

    // ---- The job

    // The folder that holds the job's "KZLUpdate_<appid>" folders (the private temporary folder unless a
    // test gives another).
    void SetUpdateTempFolder(std::string folder);
    // Starts the update job for the copy of the game in `libraryFolder` (and forgets that copy's failure);
    // while one runs, or while that copy is being uninstalled or its library removed, logs that and starts
    // nothing.
    void StartUpdate(int appid, const std::string& libraryFolder, const std::string& downloadPath,
                     const std::string& newVersion);
    // One update at a time, for all games and copies.
    bool IsUpdateInProgress() const { return m_updateInProgress.load(); }
    // The running job updates the copy of the game in `libraryFolder` (the same folder however spelt).
    bool IsUpdating(int appid, const std::string& libraryFolder) const;
    // The running job updates a copy of a game in `libraryFolder` or in a folder below it.
    bool IsUpdatingIn(const std::string& libraryFolder) const;
    float GetUpdateProgress() const { return m_updateProgress.load(); }
    // The failure text of the running or last job, empty while it has none.
    std::string GetUpdateError() const;
    // Why the last update of the copy in `libraryFolder` failed, empty when it did not or the failure was
    // dismissed. Set as its job ends, before IsUpdateInProgress turns false.
    std::string GetUpdateFailure(int appid, const std::string& libraryFolder) const;
    void DismissUpdateFailure(int appid, const std::string& libraryFolder);
    // ---- Removing a library

    // Takes the library folder as being removed until EndLibraryRemoval: an update of a copy in it (or in
    // a folder below it) does not start meanwhile. False, with nothing taken (logged), while an update of
    // such a copy runs: its files would be deleted under it, or moved back into a folder being removed.
    bool BeginLibraryRemoval(const std::string& libraryFolder);
    // The removal of the folder (given as to BeginLibraryRemoval) has ended, done or not.
    void EndLibraryRemoval(const std::string& libraryFolder);
    // Any thread. A library being removed holds the copy's library folder (or is it).
    bool IsInLibraryBeingRemoved(const std::string& libraryFolder) const;

    // Unpacks an update package over `targetFolder` (existing files replaced, others kept). False when
    // the archive is missing, empty or corrupt, holds an entry that would land outside the folder, or
    // yields no file; a link entry is skipped with a warning.
    bool UnzipArchive(const std::string& zipPath, const std::string& targetFolder);

private:
    // One copy of a game: its appid and library folder.
    using CopyKey = std::pair<int, std::string>;

    // An offer: the back end's version, and the library folders of the copies older than it (empty for a
    // game with no listed copy).
    struct Offer
    {
        std::string version;
        std::vector<std::string> copies;
    };

    // The games of an update check: one running, and the one more round that calls meanwhile asked for.
    struct CheckRounds
    {
        bool running = false;
        std::vector<int> appids;  // the running check's games, sorted
        std::optional<std::vector<ProfileLibraryGame>> next;
    };

    // A check's answer for one game: the back end's version, the offer worked out from the game's record,
    // and the count of the record's writes before it was read.
    struct Answer
    {
        std::string serverVersion;
        std::optional<Offer> offer;  // (none: up to date)
        std::uint64_t recorded = 0;
    };

    // One round of the check, on its worker: asks the back end for each game and applies the answers.
    // The games of the next round when one was asked for meanwhile; else nothing, and the check has ended.
    std::optional<std::vector<ProfileLibraryGame>> RunCheckRound(const std::vector<ProfileLibraryGame>& games);
    // The update job, on its worker.
    void PerformUpdate(int appid, const std::string& libraryFolder, const std::string& downloadPath,
                       const std::string& newVersion);
    void SetUpdateError(const std::string& text);
    // The real paths of a copy's library and game folder, which the files go by once they are checked.
    struct CopyFolders
    {
        std::filesystem::path library;
        std::filesystem::path gameFolder;
    };
    // Sets the failure, naming the refused folder, when another user could change the library of a copy
    // (or a folder above it), its "common" or the game's folder "common/<apppath>" (only "common" while
    // `apppath` is empty); true when it did. Nothing for an empty `library`. The real paths of the folders
    // that could be resolved are put in `real`; `mustBeUsable` makes one that cannot be a failure too.
    bool RefuseUntrustedCopy(int appid, const std::string& library, const std::string& apppath, CopyFolders& real,
                             bool mustBeUsable);
    // The job's staging folder "<appid>-update" in the library's "downloading", by their real paths.
    struct Staging
    {
        std::filesystem::path library;
        std::filesystem::path folder;
    };
    // Makes the staging folder anew in `library` (its real path): a leftover of ours there goes; a file or
    // a link by its name is left as it is and refused ("Staging name taken: <path>"), and so is another
    // user's folder or a "downloading" that cannot be used (platform::UntrustedFolderReason where another
    // user could change it, CannotCreateStagingReason otherwise). Nothing, with the failure set, when it
    // is refused.
    std::optional<Staging> MakeStagingFolder(int appid, const std::filesystem::path& library);
    // Removes what MakeStagingFolder made (nothing for nothing): the staging folder with all it holds when
    // it is still a real folder of ours, then "downloading" when it is a real folder left empty.
    void RemoveStagingFolder(const std::optional<Staging>& staging);
    // The job's end: a failure text it left becomes the copy's failure.
    void KeepFailure(const CopyKey& copy);
    std::string UpdateTempRoot() const;
    // The back end's version of the game, or nothing when it gives no usable answer.
    std::optional<std::string> AskServerVersion(int appid);
    // The offer for a game whose version on the back end is `serverVersion`; nothing when every copy has it.
    std::optional<Offer> OfferFor(int appid, const std::string& serverVersion) const;
    // Records the version of the copy in `libraryFolder` (of every copy when empty), keeping the other
    // listed copies' versions; false when the record cannot be written.
    bool WriteCopyVersion(int appid, const std::string& version, const std::string& libraryFolder);
    // How often the game's installed-version record has been written (by an update or an installation):
    // a check's answer worked out before the latest write is out of date. The second with m_offersMutex held.
    std::uint64_t RecordGeneration(int appid) const;
    std::uint64_t RecordGenerationLocked(int appid) const;
    // Writes an installed-version record, its folder made first; false when it cannot be written.
    static bool WriteVersionRecord(const std::string& path, const std::string& content);

    ConfigManager* m_config;
    NetworkClient* m_network;
    online::WorkerGroup& m_workers;
    Library m_library;
    std::function<void(int appid)> m_updated;

    // ---- Offers and the check
    std::map<int, Offer> m_availableUpdates;
    CheckRounds m_check;  // under m_offersMutex
    std::map<int, std::uint64_t> m_recordGenerations;  // RecordGeneration; under m_offersMutex
    mutable std::mutex m_offersMutex;

    // ---- The job
    std::string m_updateTempFolder;
    std::atomic<bool> m_updateInProgress{false};
    std::atomic<float> m_updateProgress{0.0f};
    mutable std::mutex m_updateErrorMutex;
    std::string m_updateError;                   // under m_updateErrorMutex
    CopyKey m_updatingCopy;                      // the running job's copy; under m_updateErrorMutex
    LibraryRemovals m_removedLibraries;          // BeginLibraryRemoval
    std::map<CopyKey, std::string> m_failures;   // GetUpdateFailure; under m_updateErrorMutex
};
