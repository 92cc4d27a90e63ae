// A game's community window (reviews and discussions) and the discussion window. They join here.
#include "ui/ui_controller.h"

void UIController::DrawCommunityWindow(UIApp& /*app*/)
{
}

void UIController::DrawDiscussionWindow(UIApp& /*app*/)
{
}
