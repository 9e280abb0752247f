#include "ui/player_card_view.h"

#include "localisation/localisation.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "ui/avatar_initial.h"
#include "ui/fitted_text.h"
#include "ui/fitting_scale.h"
#include "ui/interface_state.h"
#include "ui/layers.h"
#include "ui/name_colour.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "web/browser_open.h"
#include "web/web_state.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>

namespace {

constexpr float kCardWidth = 340.0f;
constexpr float kCardHeight = 300.0f;
constexpr float kBannerHeight = 64.0f;
const char* const kReportReasons[] = {"Bad language", "Cheating", "Bullying"};

struct FriendButton {
    const char* label;
    ImVec4 color;
    bool enabled;
};

FriendButton friendButton(bool hasUser, bool signedIn)
{
    const PlayerCardState& card = sessionState.playerCard;
    const bool idle = card.pendingKind == WebRequestKind::None;
    if (!hasUser)
        return {"Guests can't be added", palette::ghost, false};
    if (!signedIn)
        return {"Sign in to add friends", palette::ghost, false};
    if (card.pendingKind == WebRequestKind::FriendRequest)
        return {"Sending...", palette::accent, false};
    if (card.relationship == "friends")
        return {"Friends", palette::ghost, false};
    if (card.relationship == "outgoing")
        return {"Request sent", palette::ghost, false};
    if (card.relationship == "incoming")
        return {"Accept request", palette::accent, idle};
    return {"Add friend", palette::accent, idle};
}

bool isListed(int playerId)
{
    return std::any_of(sessionState.connection.playerList.begin(), sessionState.connection.playerList.end(),
        [playerId](const PlayerListEntry& entry) { return entry.playerId == playerId; });
}

std::string accountLine()
{
    const PlayerCardState& card = sessionState.playerCard;
    if (card.relationship == "self")
        return translate("This is you");
    if (card.userId <= 0)
        return translate("Guest player");
    if (card.pendingKind == WebRequestKind::Profile)
        return translate("Loading profile...");
    std::string line = translate("Member");
    if (card.friendCount >= 0)
        line += "  \xC2\xB7  " + std::to_string(card.friendCount)
            + translate(card.friendCount == 1 ? " friend" : " friends");
    if (!card.createdAt.empty())
        line += translate("  \xC2\xB7  since ") + card.createdAt;
    return line;
}

bool outsideCard(ImVec2 mouse, float u)
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImVec2 min((display.x - kCardWidth * u) / 2, (display.y - kCardHeight * u) / 2);
    ImVec2 max(min.x + kCardWidth * u, min.y + kCardHeight * u);
    return mouse.x < min.x || mouse.y < min.y || mouse.x > max.x || mouse.y > max.y;
}

void drawBannerAndAvatar(ImVec2 origin, float cardWidth, float u)
{
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    ImVec4 nameColor = ImGui::ColorConvertU32ToFloat4(colorFromName(sessionState.playerCard.name));
    drawList->AddRectFilled(origin, ImVec2(origin.x + cardWidth, origin.y + kBannerHeight * u),
        ImGui::GetColorU32(ImVec4(nameColor.x * 0.55f, nameColor.y * 0.55f, nameColor.z * 0.55f, 1.0f)), 18 * u,
        ImDrawFlags_RoundCornersTop);
    ImU32 clear = ImGui::GetColorU32(ImVec4(palette::window.x, palette::window.y, palette::window.z, 0.0f));
    ImU32 window = ImGui::GetColorU32(palette::window);
    drawList->AddRectFilledMultiColor(ImVec2(origin.x, origin.y + 0.4f * kBannerHeight * u),
        ImVec2(origin.x + cardWidth, origin.y + kBannerHeight * u), clear, clear, window, window);

    ImVec2 centre(origin.x + 24 * u + 30 * u, origin.y + kBannerHeight * u);
    drawList->AddCircleFilled(centre, 34 * u, window, 40);
    drawList->AddCircleFilled(centre, 30 * u, colorFromName(sessionState.playerCard.name), 40);
    std::string initial = avatarInitial(sessionState.playerCard.name);
    ImFont* bold = (interfaceState.boldFont ? interfaceState.boldFont : ImGui::GetFont());
    float size = 24 * ImGui::GetStyle().FontScaleMain;
    ImVec2 textSize = bold->CalcTextSizeA(size, FLT_MAX, 0.0f, initial.c_str());
    drawList->AddText(bold, size, ImVec2(centre.x - textSize.x / 2, centre.y - textSize.y / 2),
        ImGui::GetColorU32(palette::darkOnAccent), initial.c_str());
}

// Returns whether the close button was pressed.
bool drawCloseButton(ImVec2 origin, float cardWidth, float u)
{
    ImVec2 centre(origin.x + cardWidth - 22 * u, origin.y + 22 * u);
    ImGui::SetCursorScreenPos(ImVec2(centre.x - 12 * u, centre.y - 12 * u));
    bool pressed = ImGui::InvisibleButton("CloseCard", ImVec2(24 * u, 24 * u));
    ImU32 color = ImGui::GetColorU32(ImVec4(1, 1, 1, ImGui::IsItemHovered() ? 1.0f : 0.7f));
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const float arm = 5 * u;
    drawList->AddLine(ImVec2(centre.x - arm, centre.y - arm), ImVec2(centre.x + arm, centre.y + arm), color, 2.0f);
    drawList->AddLine(ImVec2(centre.x - arm, centre.y + arm), ImVec2(centre.x + arm, centre.y - arm), color, 2.0f);
    return pressed;
}

void drawActions(float u)
{
    PlayerCardState& card = sessionState.playerCard;
    const bool self = card.relationship == "self";
    const bool signedIn = webState.authToken[0] != '\0';
    const bool hasUser = card.userId > 0;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float half = (avail - spacing) * 0.5f;

    if (!self) {
        ImGui::SetCursorPosY(ImGui::GetWindowHeight() - 108 * u);
        if (card.reportReasonsOpen) {
            const float third = (avail - 2 * spacing) / 3;
            for (size_t i = 0; i < std::size(kReportReasons); ++i) {
                if (i > 0)
                    ImGui::SameLine();
                if (colorButton(kReportReasons[i], ImVec2(third, 34 * u), palette::ghost))
                    sendPlayerReport(kReportReasons[i]);
            }
        } else {
            const bool muted = sessionState.mutedPlayers.count(card.playerId) > 0;
            if (colorButton(muted ? "Unmute" : "Mute", ImVec2(half, 34 * u), palette::ghost)) {
                if (muted) {
                    sessionState.mutedPlayers.erase(card.playerId);
                    card.status = "You'll see their chat again.";
                } else {
                    sessionState.mutedPlayers.insert(card.playerId);
                    card.status = "Their chat is hidden for you.";
                }
            }
            ImGui::SameLine();
            ImGui::BeginDisabled(!(hasUser && signedIn && card.pendingKind == WebRequestKind::None));
            const char* report = card.pendingKind == WebRequestKind::Report ? "Sending...##report" : "Report##report";
            if (colorButton(report, ImVec2(half, 34 * u), palette::ghost))
                card.reportReasonsOpen = true;
            ImGui::EndDisabled();
        }
    }

    ImGui::SetCursorPosY(ImGui::GetWindowHeight() - 66 * u);
    if (!self) {
        FriendButton button = friendButton(hasUser, signedIn);
        ImGui::BeginDisabled(!button.enabled);
        if (colorButton(button.label, ImVec2(half, 44 * u), button.color))
            sendFriendRequest();
        ImGui::EndDisabled();
        ImGui::SameLine();
    }
    ImGui::BeginDisabled(!hasUser);
    float profileWidth = self ? ImGui::GetContentRegionAvail().x : half;
    if (colorButton("View profile", ImVec2(profileWidth, 44 * u), palette::ghost))
        openUrlInBrowser(getWebBase() + "/profile/" + std::to_string(card.userId));
    ImGui::EndDisabled();
}

} // namespace

void drawPlayerCard(float uiScale)
{
    if (sessionState.playerCard.playerId < 0)
        return;
    if (!isListed(sessionState.playerCard.playerId)) {
        closePlayerCard();
        return;
    }
    // A window too small for the card at the interface scale draws it
    // smaller: its buttons stay inside the window.
    FittingScale scale({kCardWidth + 2 * kCardMargin, kCardHeight + 2 * kCardMargin}, uiScale);
    const float u = scale.value;
    pollPlayerCardRequests();
    // A fresh card starts at 0; the press that opened it (a name tag earlier
    // this frame) must not close it again.
    const bool openedThisFrame = sessionState.playerCard.openAnim == 0.0f;
    float& openAnim = sessionState.playerCard.openAnim;
    openAnim = followTarget(openAnim, 1.0f, 18.0f, ImGui::GetIO().DeltaTime);

    bool close = false;
    if (beginFullscreenWindow("PlayerCard", true, sessionState.playerCard.openAnim)) {
        dimBackground(0.35f);
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left, false) && !openedThisFrame
            && outsideCard(ImGui::GetIO().MousePos, u))
            close = true;

        const float rise = 16 * u * (1.0f - sessionState.playerCard.openAnim);
        beginCenteredCard("PlayerCardBody", ImVec2(kCardWidth * u, kCardHeight * u), rise, u);
        const ImVec2 origin = ImGui::GetWindowPos();
        const float cardWidth = ImGui::GetWindowWidth();
        // The banner reaches the card's edges, past the padding the card
        // clips its contents to.
        ImGui::PushClipRect(origin, ImVec2(origin.x + cardWidth, origin.y + ImGui::GetWindowHeight()), false);
        drawBannerAndAvatar(origin, cardWidth, u);
        ImGui::PopClipRect();
        if (drawCloseButton(origin, cardWidth, u))
            close = true;

        // At the card's own padding, where the lines below the name start.
        ImGui::SetCursorPos(ImVec2(ImGui::GetCursorStartPos().x, 30 * u + kBannerHeight * u + 10 * u));
        ImGui::PushFont(interfaceState.boldFont, 20);
        fittedTextLine(sessionState.playerCard.name);
        ImGui::PopFont();
        ImGui::PushStyleColor(ImGuiCol_Text, palette::muted);
        fittedTextLine(accountLine());
        ImGui::PopStyleColor();
        if (!sessionState.playerCard.status.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, palette::accent);
            fittedTextLine(translate(sessionState.playerCard.status));
            ImGui::PopStyleColor();
        }

        drawActions(u);
        ImGui::EndChild();
    }
    ImGui::End();
    ImGui::PopStyleVar();
    if (close)
        closePlayerCard();
}
