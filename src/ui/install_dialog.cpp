// The install dialog (popup kInstallDialogId), opened by the dialog router. It joins here.
#include "ui/ui_controller.h"

void UIController::DrawInstallDialog(UIApp& /*app*/)
{
}
