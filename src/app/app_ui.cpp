// The application's side of the user interface: what the screens reach of it (UIApp), their place in the
// frame, and what the game library's rescans and changes tell them.
#include "app/app_core.h"

#include "core/config_manager.h"
#include "online/account_service.h"
#include "ui/ui_controller.h"

void AppCore::ConnectUserInterface()
{
    m_uiApp.window = m_window;
    m_uiApp.config = m_configManager.get();
    m_uiApp.language = m_languageManager.get();
    m_uiApp.network = m_networkClient.get();
    m_uiApp.games = m_gameManager.get();
    m_uiApp.downloads = m_downloadManager.get();
    m_uiApp.libraries = m_libraryManager.get();
    m_uiApp.account = m_accountService.get();
    m_uiApp.avatar = m_avatarService.get();
    m_uiApp.favorites = m_favoritesService.get();
    m_uiApp.ruzod = m_ruzodService.get();
    m_uiApp.imageCache = m_imageCache.get();
    m_uiApp.isConnectionFailed = [this] { return IsConnectionFailed(); };
    m_uiApp.isOffline = [this] { return IsOffline(); };
    m_uiApp.setLowPowerMode = [this](bool lowPower) { SetLowPowerMode(lowPower); };
    m_uiApp.applyTheme = [this](int theme) { ApplyTheme(theme); };
    m_uiApp.libraryPath = m_libraryPath;
    m_uiApp.executablePath = m_environment.executablePath;
    m_uiApp.handOver = DefaultHandOverActions();

    m_uiController->SetFonts(m_fonts.regular, m_fonts.bold, m_fonts.monospace, kRegularFontSize, kBoldFontSize,
                             kMonospaceFontSize);
    m_uiController->SetActiveSection(m_configManager->GetUISettings().default_section);
}

void AppCore::DrawUserInterface()
{
    if (!m_uiController)
        return;
    m_uiController->Draw(m_uiApp);
    m_uiController->DrawChangelogWindow(m_uiApp);
}

void AppCore::ShutdownUserInterface()
{
    if (m_uiController)
        m_uiController->Shutdown();
}

void AppCore::OnLibraryRescanned(int selectAppid)
{
    if (!m_uiController)
        return;
    m_uiController->InvalidateInstalledGames();
    if (selectAppid == -1)
    {
        m_uiController->RefreshSelection(m_uiApp);
        return;
    }
    bool owned = false;
    if (m_accountService)
    {
        for (const ProfileLibraryGame& game : m_accountService->GetLibraryGames())
            owned = owned || game.appid == selectAppid;
    }
    if (owned)
    {
        // (an owned game that is not installed any more: its store page stays selected)
        m_uiController->SetSelectedRuzodAppid(selectAppid);
        m_uiController->SetSelectedIndex(-1);
        m_uiController->SetSelectionInvalid(LibraryView_Game);
        m_uiController->SetSelectedAppid(selectAppid);
    }
    else
    {
        m_uiController->ClearSelection();
        m_uiController->SetSelectionInvalid(LibraryView_AllGames);
        m_uiController->SetSelectedAppid(-1);
    }
}

void AppCore::OnLibraryChanged()
{
    if (!m_uiController)
        return;
    m_uiController->MarkDirty();
    m_uiController->RefreshSelection(m_uiApp);
}
