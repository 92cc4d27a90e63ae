// Build-wide Dear ImGui configuration: every file that includes imgui.h sees this, so the library and
// all of our code agree on it.
#pragma once

// Our code uses the current API only; removed names fail to compile instead of silently aliasing.
#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS

// ImVec2/ImVec4 arithmetic operators for our own drawing code.
#define IMGUI_DEFINE_MATH_OPERATORS
