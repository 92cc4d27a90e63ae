// The system's file and folder dialogs through SDL. They answer asynchronously (on the UI thread or another
// one, as the desktop decides); the answer goes to a PathMailbox that the screen empties on a later frame.
#include "ui/account_screens_state.h"

void SDLCALL PostDialogAnswer(void* userdata, const char* const* files, int /*filter*/)
{
    auto* mailbox = static_cast<std::shared_ptr<PathMailbox>*>(userdata);
    // (an empty path is no choice: taken as one, it became a relative library in the working folder, or a
    // picture that cannot be opened)
    if (!files)
        (*mailbox)->PostFailure(SDL_GetError());
    else if (files[0] && files[0][0] != '\0')
        (*mailbox)->Post(std::string(files[0]));
    else
        (*mailbox)->Post(std::nullopt);
    delete mailbox;
}

PathDialog SystemImageFileDialog()
{
    return [](SDL_Window* window, std::shared_ptr<PathMailbox> mailbox) {
        static const SDL_DialogFileFilter kImages[] = {{"Image Files", "png;bmp;jpg;jpeg"}};
        SDL_ShowOpenFileDialog(PostDialogAnswer, new std::shared_ptr<PathMailbox>(std::move(mailbox)), window, kImages, 1,
                               nullptr, false);
    };
}

PathDialog SystemFolderDialog()
{
    return [](SDL_Window* window, std::shared_ptr<PathMailbox> mailbox) {
        SDL_ShowOpenFolderDialog(PostDialogAnswer, new std::shared_ptr<PathMailbox>(std::move(mailbox)), window, nullptr,
                                 false);
    };
}
