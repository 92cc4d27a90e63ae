// The store section: the catalogue's cards with their search field. It joins here.
#include "ui/ui_controller.h"

void UIController::DrawRuzodList(UIApp& /*app*/)
{
}
