// The decisions of the store, profile, community windows and storage manager, kept apart from drawing so
// tests reach them without a frame: which state the store shows and when a failed fetch may be tried
// again, the search filter and card grid, the play-time text and the avatar's dot ring, the community
// date text and game list, and the storage manager's drive names and path tests.
#pragma once

#include "imgui.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

//-----------------------------------------------------------------------------------------------------------
// Retries
//-----------------------------------------------------------------------------------------------------------

// A catalogue or profile fetch that failed is tried again after this many seconds, never on every frame.
inline constexpr double kFetchRetrySeconds = 5.0;

// Whether a new attempt may start at `now` (seconds) after the last one at `lastAttempt` (negative: none yet).
inline bool RetryDue(double lastAttempt, double now, double gap = kFetchRetrySeconds)
{
    return lastAttempt < 0.0 || now - lastAttempt >= gap;
}

//-----------------------------------------------------------------------------------------------------------
// Store
//-----------------------------------------------------------------------------------------------------------

enum class StoreView
{
    NoConnection, // the back end cannot be reached: only the connection message, no fetch
    Loading,      // a fetch runs (or the first one is about to start)
    Error,        // the last fetch failed; another starts when the retry gap has passed
    Empty,        // loaded, no games
    Grid,
};

struct StoreFlags
{
    bool connectionFailed = false;
    bool offline = false;
    bool loaded = false;
    bool loading = false;
    bool catalogueEmpty = true;
    bool attempted = false; // a fetch was started before by this screen
};

StoreView DecideStoreView(const StoreFlags& flags);

// Whether `title` contains `search`, letters compared without case (Latin and Cyrillic, Ё included); an
// empty search matches everything.
bool TitleMatchesSearch(std::string_view title, std::string_view search);

// The store's card grid in a region `regionWidth` pixels wide.
struct StoreGridLayout
{
    int columns = 1;
    float cardWidth = 0.0f;
    float imageHeight = 0.0f;
    float startX = 0.0f; // left edge of the first column inside the region
};

inline constexpr float kStoreSideMargin = 20.0f;
inline constexpr float kStoreGapX = 25.0f;
inline constexpr float kStoreGapY = 30.0f;
inline constexpr float kStoreMinCardWidth = 200.0f;
inline constexpr float kStoreImageAspect = 0.4673913f; // header height / width
inline constexpr float kStoreHoverScale = 1.04f;

StoreGridLayout ComputeStoreGrid(float regionWidth);

// Hover progress of a card or row after `dt` seconds: up at `riseRate` per second while hovered, down at
// `fallRate` otherwise, kept within 0..1.
float StepHover(float t, bool hovered, float dt, float riseRate, float fallRate);

// The ownership stripe's top and bottom colours (RGB) by what the user has of the game.
struct StripeColors
{
    ImU32 top = 0;
    ImU32 bottom = 0;
};
StripeColors OwnershipStripe(bool owned, bool installed, float hover);

//-----------------------------------------------------------------------------------------------------------
// Profile
//-----------------------------------------------------------------------------------------------------------

struct PlayTimeParts
{
    std::uint64_t hours = 0;
    std::uint64_t minutes = 0; // whole minutes beyond the hours
};
PlayTimeParts SplitPlayTime(std::uint64_t seconds);

inline constexpr int kAvatarRingDots = 48;
// Dot `index` of `count` along the border of the rectangle min..max, walking down the left edge, right
// along the bottom, up the right edge and left along the top.
ImVec2 RingDotPosition(ImVec2 min, ImVec2 max, int index, int count = kAvatarRingDots);

//-----------------------------------------------------------------------------------------------------------
// Community
//-----------------------------------------------------------------------------------------------------------

// A stored date "YYYY-MM-DD hh:mm:ss" (or with a 'T'; anything after the seconds ignored) as the user
// reads it: language 1 "5 Марта 2024 г 14:07", else "March 5, 2024 02:07 PM". A text without six numbers
// in either shape, or with a field out of range (month 1..12, day 1..31, hour 0..23, minute and second
// 0..59, a leap second 60 allowed), comes back unchanged. At most 127 bytes.
std::string FormatDateTime(const std::string& text, int languageId);

struct CommunityGame
{
    int appid = 0;
    std::string title;
};
// The community page's list: every installed game in library order, then each owned game not yet listed.
std::vector<CommunityGame> CommunityGameList(const std::vector<CommunityGame>& installed,
                                             const std::vector<CommunityGame>& owned);

//-----------------------------------------------------------------------------------------------------------
// Storage manager
//-----------------------------------------------------------------------------------------------------------

// The drive key of a drive text: trailing '/', '\' and ':' removed ("/media/games/" -> "/media/games",
// "D:" -> "D"); "/" stays "/".
std::string DriveKey(const std::string& drive);

struct DriveItemSource
{
    std::string drive;
    std::string label;
    std::uint64_t freeBytes = 0;
};
// The combo texts of the drive list: glyph, label (or `localDisk`), " (key)", glyph, " (free <freeWord>)",
// and for entries sharing a drive key " (User)" for the second, " (User 3)" for the third and so on.
std::vector<std::string> DriveItemTexts(const std::vector<DriveItemSource>& drives, const std::string& localDisk,
                                        const std::string& freeWord,
                                        const std::function<std::string(std::uint64_t)>& formatSize);

// Whether `path` lies in `folder` or is the folder itself, comparing whole path components after lexical
// normalisation: "/games/a" is inside "/games", "/games2/a" is not. Empty paths are inside nothing.
bool PathInsideFolder(const std::string& path, const std::string& folder);

// The used share of a drive for its fill bar: 0 when the total is unknown.
float UsedFraction(std::uint64_t totalBytes, std::uint64_t freeBytes);
