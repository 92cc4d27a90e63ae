// The game properties window; its popup is PopupTitle(text of "game_properties", kGamePropertiesPopupId),
// opened by the dialog router while propertiesGameIndex is set. It joins here.
#include "ui/ui_controller.h"

void UIController::DrawGameProperties(UIApp& /*app*/)
{
}
