// The settings window (general, colours, storage tabs); its popup is PopupTitle(text of "settings",
// kSettingsPopupId), opened by the dialog router. It joins here.
#include "ui/ui_controller.h"

void UIController::DrawSettingsWindow(UIApp& /*app*/)
{
}
