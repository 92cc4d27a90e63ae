// A window with an OpenGL 3.3 core context and Dear ImGui on its SDL3 and OpenGL3 backends, for our small
// window programs (the viewer, the window smoke test, the theme shots): opening and closing it, handing its
// events to Dear ImGui and starting a frame, rendering a finished Dear ImGui frame into it, and saving that
// frame as a PNG file.
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_video.h>

#include "imgui.h"

#include <functional>
#include <string>

struct GlImGuiWindow
{
    SDL_Window* Window = nullptr;
    SDL_GLContext GlContext = nullptr;
    ImGuiContext* Imgui = nullptr;
    bool PlatformBackend = false;
    bool RendererBackend = false;
};

// Starts SDL's video subsystem, opens the window (flags besides SDL_WINDOW_OPENGL) with a double-buffered
// OpenGL 3.3 core context and vsync, and creates a Dear ImGui context (dark style, no settings file) with
// both backends. False with error set on failure; CloseGlImGuiWindow() then releases what was made.
bool OpenGlImGuiWindow(GlImGuiWindow& window, const char* title, int width, int height, SDL_WindowFlags flags,
                       std::string& error);

// Shuts the backends down and destroys the Dear ImGui context, the GL context and the window.
void CloseGlImGuiWindow(GlImGuiWindow& window);

// Hands an event to the platform backend (once it has started); true when the event asks to close the window.
bool HandleGlImGuiEvent(const GlImGuiWindow& window, const SDL_Event& event);

// Hands every pending event to the platform backend, for programs that run their own frame loop.
void PollGlImGuiEvents();

// Starts the next Dear ImGui frame: both backends', then ImGui::NewFrame(). Input that feed_input queues
// (when given) comes after what the platform backend read from the system, so it holds for this frame.
void NewGlImGuiFrame(const std::function<void()>& feed_input = {});

// Renders the draw data of the frame that ImGui::Render() finished over the given background colour, saves
// it as PNG to screenshot_path when that is not empty, and swaps. False with error set when the screenshot
// fails (the frame is still shown).
bool PresentGlImGuiFrame(const GlImGuiWindow& window, ImVec4 background, const std::string& screenshot_path,
                         std::string& error);

// Reads the back buffer of the window's current GL context (call after rendering, before swapping) and writes
// it as PNG to path. The file is written beside the target and renamed, so a failed write never leaves a
// truncated picture under the final name. False with error set on failure.
bool SaveGlScreenshot(SDL_Window* window, const std::string& path, std::string& error);
