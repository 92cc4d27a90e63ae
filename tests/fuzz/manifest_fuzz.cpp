// Manifest text (from the back end and from manifest files) and the checks on the paths it names.
#include "fuzz/fuzz_target.h"

#include "games/manifest.h"

namespace {

// A path the checks accepted must really stay inside the game's folder.
void CheckInside(const std::string& normal)
{
    FUZZ_CHECK(!normal.empty());
    FUZZ_CHECK(normal.front() != '/');
    FUZZ_CHECK(normal.find('\\') == std::string::npos);
    FUZZ_CHECK(!(normal.size() >= 2 && normal[1] == ':'));
    size_t start = 0;
    while (start <= normal.size())
    {
        size_t end = normal.find('/', start);
        if (end == std::string::npos)
            end = normal.size();
        const std::string_view part(normal.data() + start, end - start);
        FUZZ_CHECK(!part.empty() && part != "." && part != "..");
        start = end + 1;
    }
    // (the normal form is its own normal form)
    FUZZ_CHECK(NormalizeInsideFolder(normal) == normal);
}

} // namespace

HALVANE_FUZZ_TARGET(manifest)
{
    const std::string_view text = fuzz::AsText(data, size);
    for (const bool readContextDlc : {false, true})
    {
        const GameInfo game = ParseManifestText(text, readContextDlc);
        if (!readContextDlc)
            FUZZ_CHECK(game.contextdlc == 0);
        if (!ValidateManifestPaths(game).empty())
            continue;
        FUZZ_CHECK(IsPlainFolderName(game.apppath));
        if (!game.executelaunch.empty())
            CheckInside(NormalizeInsideFolder(game.executelaunch));
        for (const std::string& piece : SplitContextPath(game.contextpath))
            CheckInside(NormalizeInsideFolder(piece));
    }
    // The whole input as one path and as one number.
    const std::string normal = NormalizeInsideFolder(text);
    if (!normal.empty())
        CheckInside(normal);
    (void)ParseManifestNumber(text);
    return 0;
}
