// The store's game details popup ("game_details_popup", opened by OpenGameDetails): a title strip with a
// close button, the banner, the description and the action row that fits ownership and the download
// state (go to library; progress; failed with retry; install; buy), then close.
#include "ui/library_screens.h"
#include "ui/readable_colors.h"

#include "games/download_manager.h"
#include "games/image_cache.h"
#include "online/ruzod_service.h"

#include <optional>

namespace {
// The id doubles as the popup's name; the popup has no title bar, so no language text is needed.
constexpr const char* kDetailsPopupId = "game_details_popup";
// For example, at 760 px wide the banner is drawn 760 / 2.139535 ≈ 355 px high.
constexpr float kBannerAspect = 2.139535f; // banner width / height
} // namespace

void UIController::DrawGameDetailsPopup(UIApp& app)
{
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse;
    // Closing it properly: a modal that is merely no longer drawn would stay on the popup stack.
    const auto closeIfOpen = [] {
        // The popup is begun only to reach CloseCurrentPopup, and it is checked first so a popup
        // that is not open is never begun.
        if (ImGui::IsPopupOpen(kDetailsPopupId) && ImGui::BeginPopupModal(kDetailsPopupId, nullptr, kFlags))
        {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    };
    if (!dialogs.gameDetails.show || dialogs.gameDetails.ruzodGameId == -1)
    {
        closeIfOpen();
        return;
    }
    // The store's list is searched linearly for the chosen id every frame.
    std::optional<RuzodGame> entry;
    if (app.ruzod)
        for (const RuzodGame& game : app.ruzod->GetGames())
            if (game.id == dialogs.gameDetails.ruzodGameId)
            {
                entry = game;
                break;
            }
    // When the entry is gone from the store's list, the request is dropped and the popup is
    // closed.
    if (!entry)
    {
        dialogs.gameDetails.show = false;
        closeIfOpen();
        return;
    }

    PlaceDialog(kDetailsPopupId, ImVec2(800, 600), ImGuiCond_Appearing);
    // Opening it again every frame while the flag is set has no effect once it is open.
    ImGui::OpenPopup(kDetailsPopupId);
    bool open = dialogs.gameDetails.show;
    // When the modal is not drawn, the flag is cleared so later frames go through closeIfOpen.
    if (!ImGui::BeginPopupModal(kDetailsPopupId, &open, kFlags))
    {
        dialogs.gameDetails.show = false;
        return;
    }
    bool close = false;
    // The IDs are scoped to the appid and popped before EndPopup.
    ImGui::PushID(entry->appid);

    ImGui::BeginChild("DetailsTitleBar", ImVec2(0, 40), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
    const float regionWidth = ImGui::GetWindowWidth();
    ImGui::PushFont(nullptr, 28.0f);
    // The title is centred at its 28 px size: (regionWidth - textWidth) / 2.
    ImGui::SetCursorPosX((regionWidth - ImGui::CalcTextSize(entry->title.c_str()).x) / 2.0f);
    ImGui::TextUnformatted(entry->title.c_str());
    ImGui::PopFont();
    ImGui::SameLine(regionWidth - 40.0f);
    if (ImGui::Button("\xC3\x97##close_details", ImVec2(30, 25)))
        close = true;
    ImGui::EndChild();
    ImGui::Separator();

    // A value of 0 means there is no cache or no loaded header image, and the "no_banner" text is
    // shown instead.
    const std::uint32_t banner = imageCache ? imageCache->GetGameImage(entry->appid, "header") : 0;
    if (banner != 0)
    {
        const float width = ImGui::GetContentRegionAvail().x;
        ImGui::Image(ImTextureRef(static_cast<ImTextureID>(banner)), ImVec2(width, width / kBannerAspect));
    }
    else
        ImGui::TextUnformatted(app.Text("no_banner").c_str());
    ImGui::Dummy(ImVec2(0, 10));
    ImGui::PushFont(nullptr, 18.0f);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(entry->description.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    ImGui::Dummy(ImVec2(0, 15));

    // The row is chosen by these two flags: owned and installed leads to the library, owned only
    // shows the download states, and anything else gets "buy".
    const bool owned = app.account && app.account->OwnsGame(entry->appid);
    const bool installed = app.games && app.games->IsGameInstalled(entry->appid);
    if (owned && installed)
    {
        if (ImGui::Button(KeyLabel(app.Text("go_to_library"), "go_to_library").c_str()))
        {
            close = true;
            activeSection = NavSection_Library;
            SelectGameInLibrary(app, entry->appid);
        }
    }
    else if (owned)
    {
        const DownloadState downloadState = app.downloads ? app.downloads->GetState(entry->appid) : DownloadState::None;
        bool install = false;
        if (downloadState == DownloadState::Downloading || downloadState == DownloadState::Installing)
        {
            // app.downloads is non-null on this branch, because a null one yields the None state
            // above.
            ImGui::ProgressBar(app.downloads->GetProgress(entry->appid), ImVec2(200, 20), "");
            ImGui::SameLine(0, 10);
            ImGui::TextUnformatted(app.Text("downloading").c_str());
            RequestProgressFrames(0.5f);
        }
        else if (downloadState == DownloadState::Failed)
        {
            ImGui::TextColored(FixedTextColor(app, FixedText::DetailsInstallFailed), "%s", app.Text("install_failed").c_str());
            // (the same installation again, resumed from what the failed attempt left)
            if (ImGui::Button(KeyLabel(app.Text("retry"), "retry").c_str()))
            {
                close = true;
                // When Retry returns false, the fallback is the install dialog.
                install = !app.downloads->Retry(entry->appid);
            }
        }
        else
            install = ImGui::Button(KeyLabel(app.Text("install"), "install").c_str());
        if (install)
        {
            close = true;
            OpenInstallDialog(entry->appid, entry->title, entry->contextdlc, entry->contextdlc != 0);
        }
    }
    else if (ImGui::Button(KeyLabel(app.Text("buy"), "buy").c_str()))
    {
        // The popup closes after "buy" even when there is no store service to send the purchase
        // to.
        if (app.ruzod)
            app.ruzod->PurchaseGame(entry->id);
        close = true;
    }
    ImGui::SameLine(0, 20);
    if (ImGui::Button(KeyLabel(app.Text("close"), "close").c_str()))
        close = true;
    ImGui::PopID();

    // Clearing the flag sends the next frame to closeIfOpen, which then finds the popup already
    // closed.
    if (close || !open)
    {
        dialogs.gameDetails.show = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
