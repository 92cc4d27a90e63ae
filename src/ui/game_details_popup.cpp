// The store's game details popup. It joins here.
#include "ui/ui_controller.h"

void UIController::DrawGameDetailsPopup(UIApp& /*app*/)
{
}
