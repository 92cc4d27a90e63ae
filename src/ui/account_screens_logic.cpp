// The pure decisions of the store, profile, community windows and storage manager (account_screens_logic.h).
//
// [SECTION] Store
// [SECTION] Profile
// [SECTION] Community
// [SECTION] Storage manager
#include "ui/account_screens_logic.h"

#include "ui/account_screens_state.h"
#include "ui/library_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

//-----------------------------------------------------------------------------
// [SECTION] Store
//-----------------------------------------------------------------------------

StoreView DecideStoreView(const StoreFlags& flags)
{
    // A failed connection or offline mode wins over everything else, even a load in progress. Once
    // nothing is loading, a catalogue that is not loaded shows Loading until the first attempt and
    // Error after it.
    if (flags.connectionFailed || flags.offline)
        return StoreView::NoConnection;
    if (flags.loading)
        return StoreView::Loading;
    if (!flags.loaded)
        return flags.attempted ? StoreView::Error : StoreView::Loading;
    return flags.catalogueEmpty ? StoreView::Empty : StoreView::Grid;
}

bool TitleMatchesSearch(std::string_view title, std::string_view search)
{
    // (the library's filter: one folding of case, Latin and Cyrillic, for both searches)
    return MatchesFilter(title, search);
}

StoreGridLayout ComputeStoreGrid(float regionWidth)
{
    StoreGridLayout grid;
    const float available = regionWidth - 2.0f * kStoreSideMargin;
    // The column count is at least one, so a region narrower than one card still gets a single
    // card, narrower than kStoreMinCardWidth. For example, with 1000 available and a card plus gap
    // of 240, 1000 / 240 gives 4 columns, and the spare width is shared out among the 4 cards.
    grid.columns = std::max(1, static_cast<int>(available / (kStoreMinCardWidth + kStoreGapX)));
    grid.cardWidth = (available - static_cast<float>(grid.columns - 1) * kStoreGapX) / static_cast<float>(grid.columns);
    grid.imageHeight = grid.cardWidth * kStoreImageAspect;
    const float gridWidth = static_cast<float>(grid.columns) * grid.cardWidth + static_cast<float>(grid.columns - 1) * kStoreGapX;
    // By the line above, gridWidth equals available, so startX is the side margin up to float
    // rounding.
    grid.startX = kStoreSideMargin + (available - gridWidth) / 2.0f;
    return grid;
}

float StepHover(float t, bool hovered, float dt, float riseRate, float fallRate)
{
    // The result stays in [0, 1]. For example, t 0.9 with dt 0.1 and riseRate 2 gives 1.0, not
    // 1.1.
    return hovered ? std::min(1.0f, t + dt * riseRate) : std::max(0.0f, t - dt * fallRate);
}

StripeColors OwnershipStripe(bool owned, bool installed, float hover)
{
    // Alpha runs from 127 when not hovered (255 × 0.5 truncated) to 255 when fully hovered.
    const int alpha = static_cast<int>(255.0f * (0.5f + 0.5f * hover));
    // Each case returns two colours. Owned and installed is green, owned but not installed is
    // orange, and not owned is blue.
    if (owned && installed)
        return {IM_COL32(77, 255, 77, alpha), IM_COL32(0, 153, 0, alpha)};
    if (owned)
        return {IM_COL32(255, 153, 77, alpha), IM_COL32(204, 102, 0, alpha)};
    return {IM_COL32(77, 153, 255, alpha), IM_COL32(0, 51, 204, alpha)};
}

//-----------------------------------------------------------------------------
// [SECTION] Profile
//-----------------------------------------------------------------------------

PlayTimeParts SplitPlayTime(std::uint64_t seconds)
{
    // Leftover seconds are dropped: 3725 seconds gives 1 hour and 2 minutes.
    return {seconds / 3600, (seconds % 3600) / 60};
}

ImVec2 RingDotPosition(ImVec2 min, ImVec2 max, int index, int count)
{
    const float w = max.x - min.x;
    const float h = max.y - min.y;
    // d is the dot's distance along the perimeter 2(w + h). It runs down the left edge, right
    // along the bottom, up the right edge, then left along the top. count must be above zero. With
    // w 100, h 50, count 6 and index 1, d is 50, which is the bottom-left corner. An index equal
    // to count comes back to min.
    const float d = static_cast<float>(index) / static_cast<float>(count) * 2.0f * (w + h);
    if (d <= h)
        return {min.x, min.y + d};
    if (d <= h + w)
        return {min.x + d - h, max.y};
    if (d <= 2.0f * h + w)
        return {max.x, max.y - (d - h - w)};
    return {max.x - (d - 2.0f * h - w), min.y};
}

//-----------------------------------------------------------------------------
// [SECTION] Community
//-----------------------------------------------------------------------------

std::string FormatDateTime(const std::string& text, int languageId)
{
    static const char* const kRussianMonths[12] = {"Января", "Февраля", "Марта",    "Апреля",  "Мая",    "Июня",
                                                   "Июля",   "Августа", "Сентября", "Октября", "Ноября", "Декабря"};
    static const char* const kEnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                                   "July",    "August",   "September", "October", "November", "December"};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Both the space form and the 'T' form are accepted. Anything after the seconds, such as a
    // fraction or a zone, is ignored. Text matching neither form is returned as stored.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6 &&
        std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return text;
    // (a month without a name, or a clock that cannot be, is shown as stored rather than half-translated)
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        return text;
    char out[128];
    // Language 1 gets the Russian form with the month in the genitive. Every other id gets the
    // English 12-hour form: hour 0 is 12 AM, hour 12 is 12 PM, and hour 13 is 1 PM. Seconds are
    // not shown.
    if (languageId == 1)
        std::snprintf(out, sizeof(out), "%d %s %d г %02d:%02d", day, kRussianMonths[month - 1], year, hour, minute);
    else
    {
        const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
        std::snprintf(out, sizeof(out), "%s %d, %d %02d:%02d %s", kEnglishMonths[month - 1], day, year, hour12, minute,
                      hour > 11 ? "PM" : "AM");
    }
    return out;
}

std::vector<CommunityGame> CommunityGameList(const std::vector<CommunityGame>& installed,
                                             const std::vector<CommunityGame>& owned)
{
    // Installed games come first and keep their order. An owned game is appended only the first
    // time its appid appears, so duplicates among owned are dropped, while duplicates within
    // installed are kept.
    std::vector<CommunityGame> list = installed;
    std::set<int> listed;
    for (const CommunityGame& game : installed)
        listed.insert(game.appid);
    for (const CommunityGame& game : owned)
        if (listed.insert(game.appid).second)
            list.push_back(game);
    return list;
}

//-----------------------------------------------------------------------------
// [SECTION] Storage manager
//-----------------------------------------------------------------------------

std::string DriveKey(const std::string& drive)
{
    std::string key = drive;
    // Trailing '/', '\' and ':' are stripped while more than one character remains: "C:\" becomes
    // "C", "/mnt/data/" becomes "/mnt/data", and "/" stays "/". A lone "\" or ":" left over
    // becomes empty.
    while (key.size() > 1 && (key.back() == '/' || key.back() == '\\' || key.back() == ':'))
        key.pop_back();
    if (key.size() == 1 && key != "/" && (key.back() == '\\' || key.back() == ':'))
        key.clear();
    return key;
}

std::vector<std::string> DriveItemTexts(const std::vector<DriveItemSource>& drives, const std::string& localDisk,
                                        const std::string& freeWord,
                                        const std::function<std::string(std::uint64_t)>& formatSize)
{
    std::vector<std::string> texts;
    std::map<std::string, int> seen; // drive key -> entries with it so far
    for (const DriveItemSource& drive : drives)
    {
        const std::string key = DriveKey(drive.drive);
        std::string text = std::string(kIconDrive) + " " + (drive.label.empty() ? localDisk : drive.label);
        text += " (" + key + ")";
        text += kIconDriveSpace;
        text += " (" + formatSize(drive.freeBytes) + " " + freeWord + ")";
        // position counts earlier drives with the same key. The first gets no suffix, the second
        // gets "(User)", and the third gets "(User 3)".
        const int position = seen[key]++;
        if (position == 1)
            text += " (User)";
        else if (position >= 2)
            text += " (User " + std::to_string(position + 1) + ")";
        texts.push_back(std::move(text));
    }
    return texts;
}

bool PathInsideFolder(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    // The comparison is lexical and component by component. No links are resolved and relative
    // paths are not made absolute. "/games2" is not inside "/games", and a path equal to the
    // folder counts as inside.
    const std::filesystem::path inner = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path outer = std::filesystem::path(folder).lexically_normal();
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o)
    {
        // (a trailing separator normalises to an empty last component, which matches anything below)
        if (o->empty() && std::next(o) == outer.end())
            return true;
        if (i == inner.end() || *i != *o)
            return false;
        ++i;
    }
    return true;
}

float UsedFraction(std::uint64_t totalBytes, std::uint64_t freeBytes)
{
    if (totalBytes == 0)
        return 0.0f;
    // A free count above the total yields 0 used instead of wrapping around. For example, total
    // 200 and free 50 give 0.75.
    const std::uint64_t used = freeBytes > totalBytes ? 0 : totalBytes - freeBytes;
    return static_cast<float>(static_cast<double>(used) / static_cast<double>(totalBytes));
}
