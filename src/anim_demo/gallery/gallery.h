// The animation gallery window: animated mock-ups of everyday interface patterns built on the engine.
#pragma once

// Draws the window "VaVove Usecases - UI Mockups" once. Call once per Dear ImGui frame, between NewFrame and
// Render, on the UI thread, after iam_update_begin_frame (the gallery never advances the engine's clock).
void iam_show_usecase_window();
