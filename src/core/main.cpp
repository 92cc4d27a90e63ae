// The launcher's entry on SDL3's main callbacks.
//
// For now only the signed-in road exists ("--skip-update --loginsuccessfull"): it opens the log and the
// borderless window and draws its background each frame. The launch-link, plain-start and update-check
// roads, the application object and its screens arrive with the launcher's own work.
#define SDL_MAIN_USE_CALLBACKS 1
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <SDL3/SDL_opengl.h>

#include <string_view>

#include "core/logger.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl3.h"
#include "platform/paths.h"

namespace {

// State handed between SDL's callbacks through appstate; every member starts empty so SDL_AppQuit
// can tell which init steps were done and release only those.
struct LauncherWindow
{
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    // Set only once both Dear ImGui back ends are initialised; SDL_AppQuit shuts them down only
    // then.
    bool imguiReady = false;
};

// Exact whole-argument match over argv[1..argc-1]; argv[0] is skipped, and a flag with text
// attached does not count.
bool HasArgument(int argc, char** argv, std::string_view wanted)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] == wanted)
            return true;
    return false;
}

} // namespace

SDL_AppResult SDL_AppInit(void** appstate, int argc, char** argv)
{
    // Both flags must be present, in any order; otherwise the app ends at once with success,
    // before the log or window exist, and appstate stays null.
    if (!HasArgument(argc, argv, "--skip-update") || !HasArgument(argc, argv, "--loginsuccessfull"))
    {
        SDL_Log("HalvaneLauncher: only the signed-in start (--skip-update --loginsuccessfull) is built yet");
        return SDL_APP_SUCCESS;
    }

    const std::filesystem::path dataFolder = platform::ExecutableFolder() / "kzlsystem";
    // The log is truncated on every start; if the open fails, the later LogMessage calls simply
    // write nothing.
    LogOpen((dataFolder / "halvane_debug.cstlog").string(), LogLevel::Debug, false);
    LogMessage(LogLevel::Info, "Application started");

    // Stored in appstate before the steps that can fail, so after any SDL_APP_FAILURE below,
    // SDL_AppQuit still frees it and whatever it already holds.
    auto* app = new LauncherWindow();
    *appstate = app;
    // The video subsystem must exist before the OpenGL attributes are set, or they are dropped.
    if (!SDL_Init(SDL_INIT_VIDEO))
    {
        LogMessage(LogLevel::Error, "SDL_Init failed: %s", SDL_GetError());
        return SDL_APP_FAILURE;
    }
    // An OpenGL 3.3 core, double-buffered context, matching the "#version 330" handed to the Dear
    // ImGui OpenGL back end below; these must be set before the window and context are created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    app->window = SDL_CreateWindow("Halvane Launcher", 1024, 768,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
    if (!app->window)
    {
        LogMessage(LogLevel::Error, "SDL_CreateWindow failed: %s", SDL_GetError());
        return SDL_APP_FAILURE;
    }
    app->glContext = SDL_GL_CreateContext(app->window);
    if (!app->glContext)
    {
        LogMessage(LogLevel::Error, "SDL_GL_CreateContext failed: %s", SDL_GetError());
        return SDL_APP_FAILURE;
    }
    SDL_GL_MakeCurrent(app->window, app->glContext);
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // No ini file: Dear ImGui neither reads nor saves window positions.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL3_InitForOpenGL(app->window, app->glContext);
    ImGui_ImplOpenGL3_Init("#version 330");
    app->imguiReady = true;
    LogMessage(LogLevel::Info, "Window created");
    return SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppIterate(void* appstate)
{
    auto* app = static_cast<LauncherWindow*>(appstate);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    ImGui::Render();
    int width = 0, height = 0;
    // Size in pixels rather than window units, so the viewport covers the whole drawable on
    // high-density displays.
    SDL_GetWindowSizeInPixels(app->window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.07f, 0.07f, 0.09f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(app->window);
    SDL_Delay(8); // (a display without vertical sync would otherwise spin)
    return SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppEvent(void*, SDL_Event* event)
{
    if (event->type == SDL_EVENT_QUIT)
        return SDL_APP_SUCCESS;
    ImGui_ImplSDL3_ProcessEvent(event);
    return SDL_APP_CONTINUE;
}

void SDL_AppQuit(void* appstate, SDL_AppResult)
{
    auto* app = static_cast<LauncherWindow*>(appstate);
    if (app)
    {
        if (app->imguiReady)
        {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL3_Shutdown();
            ImGui::DestroyContext();
        }
        if (app->glContext)
            SDL_GL_DestroyContext(app->glContext);
        if (app->window)
            SDL_DestroyWindow(app->window);
        delete app;
    }
    SDL_Quit();
}
