// The animation engine's three windows: the demo ("Anim Demo"), the documentation ("VaVove Documentation")
// and the gallery of interface mock-ups ("VaVove Usecases - UI Mockups").
//
// Each draws its whole window once per call. Call it once per user-interface frame, on the user-interface
// thread, between ImGui::NewFrame() and ImGui::Render(). The demo and the gallery do not advance the engine:
// the host calls iam_update_begin_frame() and iam_clip_update() once per frame (the launcher's frame does),
// or their tweens, clips and oscillators stand still. The documentation window advances the engine itself.
// All their state persists inside the functions and in the engine's process-wide tables.
#pragma once

// The demo window: a hero banner and nine collapsing headers of live sections, one per engine feature.
void iam_show_demo_window();

// The documentation window: a reference manual in numbered pages with code listings and live examples.
void iam_show_documentation_window();

// The gallery: animated mock-ups of everyday interface patterns.
void iam_show_usecase_window();
