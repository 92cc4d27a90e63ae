// The launcher frames the library benchmarks time, in the headless context and in the real window alike:
// first the reference, the window shell with the (empty) community section; then the library's list with
// the grid, and the list with a game page.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/ui_controller.h"

struct LibraryFrame
{
    const char* Name;
    int Section;
    int SelectedIndex;   // -1: no game selected, the whole list
};

inline constexpr LibraryFrame kLibraryFrames[] = {
    {"EmptySection", NavSection_Community, -1},
    {"LibraryListAndGrid", NavSection_Library, -1},
    {"LibraryListAndPage", NavSection_Library, 0},
};

// Sets the interface to show a frame's section and selection.
inline void ShowLibraryFrame(UIController& ui, int section, int selectedIndex)
{
    ui.SetActiveSection(section);
    ui.selection.selectedIndex = selectedIndex;
    ui.selection.libraryView = selectedIndex == -1 ? LibraryView::AllGames : LibraryView::Game;
}

// Registers one benchmark per frame, in the order above, named prefix + frame name + suffix, each calling
// measure with the frame's section and selection; returns them for their settings.
inline std::vector<benchmark::internal::Benchmark*> RegisterLibraryFrames(
    const std::string& prefix, const std::string& suffix, void (*measure)(benchmark::State&, int section, int selectedIndex))
{
    std::vector<benchmark::internal::Benchmark*> registered;
    for (const LibraryFrame& frame : kLibraryFrames)
        registered.push_back(
            benchmark::RegisterBenchmark((prefix + frame.Name + suffix).c_str(), measure, frame.Section, frame.SelectedIndex));
    return registered;
}
