// The profile section: the account's avatar, name and owned games. It joins here.
#include "ui/ui_controller.h"

void UIController::DrawProfileContent(UIApp& /*app*/)
{
}
