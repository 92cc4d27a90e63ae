// Opens the update program's progress window on the display, draws it in two states, and saves each
// as a PNG: a download in progress, and the two-line copy failure with the marquee.
//
//   updater_window_shot out.png      (writes out.png and out-two-lines.png)
#include "updater/progress_window.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

bool Shoot(updater::ProgressWindow& window, const updater::ProgressSnapshot& snapshot, const std::string& path)
{
    // Ten frames, with pending events drained each time; the first nine are presented 30 ms apart
    // so the window settles and the marquee moves.
    for (int frame = 0; frame < 10; frame++)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
        }
        updater::DrawProgressWindow(window, snapshot);
        // The last frame is drawn but not yet presented, because SDL's pixel read-back must come
        // before the present that shows it.
        if (frame < 9)
        {
            updater::PresentProgressWindow(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    SDL_Surface* pixels = SDL_RenderReadPixels(window.renderer, nullptr);
    // Presented after the read even when it failed, so the window still shows the frame.
    updater::PresentProgressWindow(window);
    if (pixels == nullptr)
    {
        std::fprintf(stderr, "updater_window_shot: cannot read the pixels: %s\n", SDL_GetError());
        return false;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const bool saved = IMG_SavePNG(pixels, path.c_str());
    SDL_DestroySurface(pixels);
    if (!saved)
        std::fprintf(stderr, "updater_window_shot: cannot write %s: %s\n", path.c_str(), SDL_GetError());
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: updater_window_shot out.png\n");
        return 2;
    }
    const std::string path = argv[1];
    updater::ProgressWindow window;
    if (!updater::CreateProgressWindow(window))
    {
        std::fprintf(stderr, "updater_window_shot: %s\n", window.error.c_str());
        updater::DestroyProgressWindow(window);
        return 1;
    }
    updater::ProgressSnapshot downloading;
    downloading.label = "Найдено обновление лаунчера";
    downloading.detail = "Загружено: 12.4 МБ из 29.1 МБ";
    downloading.barPosition = 42;

    updater::ProgressSnapshot failed;
    failed.label = "Ошибка копирования файлов.\nЗапускаем...";
    failed.detail = "Файл используется, пропущено: 1";
    failed.marquee = true;
    // Starting the marquee 1.5 s in the past draws it already part way through its motion rather
    // than at its start.
    failed.marqueeStart = std::chrono::steady_clock::now() - std::chrono::milliseconds(1500);

    // Replaces the last four characters, e.g. "shots/out.png" becomes "shots/out-two-lines.png".
    const std::string twoLines = path.substr(0, path.size() - 4) + "-two-lines.png";
    // The second shot is taken only if the first one was saved.
    const bool ok = Shoot(window, downloading, path) && Shoot(window, failed, twoLines);
    updater::DestroyProgressWindow(window);
    return ok ? 0 : 1;
}
