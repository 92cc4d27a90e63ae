// The library section: the game list on the left, and on the right the game page or the grid of all games
// or of favourites (by libraryView). The list, grid and page join here, each from its own file.
#include "ui/ui_controller.h"

void UIController::DrawLibrarySection(UIApp& /*app*/)
{
}

void UIController::RefreshSelection(UIApp& /*app*/)
{
}
