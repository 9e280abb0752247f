/*
 * Draws the player card: a centred card over a dimmed screen with the player's banner, avatar,
 * name, account line and status, and buttons to mute, report, befriend or view their profile.
 * drawPlayerCard runs every frame while a card is open. It closes the card when its player leaves
 * the list, polls pending web requests, eases the open animation, and picks the usual or compact
 * look through FittingScale. The helpers then draw the parts in order inside the card child.
 * Actions change sessionState.playerCard and mutedPlayers directly or start web requests; a close
 * from the cross or from a click outside the card is applied only after the window has ended.
 */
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

// The card's sizes, in units: its usual look, and the compact one a window
// too small for that at scale 1 gets.
struct CardLook {
    ImVec2 size;
    ImVec2 padding;
    float banner = 0.0f;
    float avatar = 0.0f;       // the avatar circle's radius; its ring is 4 more
    float avatarLeft = 0.0f;   // from the card's edge to the circle
    float initialSize = 0.0f;  // the initial on it, in pixels at scale 1
    float nameSize = 0.0f;     // the name's, in pixels at scale 1
    float nameGap = 0.0f;      // under the avatar
    float lineSpacing = 0.0f;  // between the name and the lines under it
    float actionRow = 0.0f;    // from the card's bottom to the action row's top
    float actionHeight = 0.0f;
    float friendRow = 0.0f;    // from the card's bottom to the friend row's top
    float friendHeight = 0.0f;
};
// Fields in declaration order: size, padding, banner, avatar radius, avatar offset, initial and
// name sizes, gaps, then the action and friend rows measured up from the card's bottom.
constexpr CardLook kUsualCard {{340.0f, 300.0f}, {24.0f, 22.0f}, 64.0f, 30.0f, 24.0f, 24.0f, 20.0f, 10.0f, 10.0f,
                               108.0f, 34.0f, 66.0f, 44.0f};
constexpr CardLook kCompactCard {{300.0f, 216.0f}, {16.0f, 12.0f}, 44.0f, 22.0f, 16.0f, 18.0f, 17.0f, 6.0f, 4.0f,
                                 78.0f, 28.0f, 44.0f, 32.0f};

// The display the card needs: its size plus a margin on every side; a 340×300 card with a 10-unit
// margin needs 360×320.
ImVec2 roomFor(const CardLook& look, float margin)
{
    return {look.size.x + 2 * margin, look.size.y + 2 * margin};
}
// Each reason serves both as the button's label and as the value sent with the report.
const char* const kReportReasons[] = {"Bad language", "Cheating", "Bullying"};

struct FriendButton {
    const char* label;
    ImVec4 color;
    bool enabled;
};

// Checks run in order: guest, signed out, friend request in flight, then the relationship. Only
// "Accept request" and "Add friend" can be enabled, and only while no web request is pending.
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

// A linear search of the connection's player list by id.
bool isListed(int playerId)
{
    return std::any_of(sessionState.connection.playerList.begin(), sessionState.connection.playerList.end(),
        [playerId](const PlayerListEntry& entry) { return entry.playerId == playerId; });
}

// The account line gives "This is you" first, then "Guest player" when userId ≤ 0, then a loading
// notice, else "Member". The friend count is appended when ≥ 0 (1 gives " friend"), and the
// creation date when present.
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

// Uses the same centred rectangle as the resting card. A point on the edge counts as inside.
bool outsideCard(ImVec2 mouse, const CardLook& look, float u)
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImVec2 min((display.x - look.size.x * u) / 2, (display.y - look.size.y * u) / 2);
    ImVec2 max(min.x + look.size.x * u, min.y + look.size.y * u);
    return mouse.x < min.x || mouse.y < min.y || mouse.x > max.x || mouse.y > max.y;
}

void drawBannerAndAvatar(ImVec2 origin, float cardWidth, const CardLook& look, float u)
{
    const float banner = look.banner * u;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // The banner uses the name's colour at 55% brightness, fully opaque.
    ImVec4 nameColor = ImGui::ColorConvertU32ToFloat4(colorFromName(sessionState.playerCard.name));
    drawList->AddRectFilled(origin, ImVec2(origin.x + cardWidth, origin.y + banner),
        ImGui::GetColorU32(ImVec4(nameColor.x * 0.55f, nameColor.y * 0.55f, nameColor.z * 0.55f, 1.0f)), 18 * u,
        ImDrawFlags_RoundCornersTop);
    ImU32 clear = ImGui::GetColorU32(ImVec4(palette::window.x, palette::window.y, palette::window.z, 0.0f));
    ImU32 window = ImGui::GetColorU32(palette::window);
    // Fades the banner into the card: fully transparent at 40% of the banner's height, solid
    // window colour at its bottom.
    drawList->AddRectFilledMultiColor(ImVec2(origin.x, origin.y + 0.4f * banner),
        ImVec2(origin.x + cardWidth, origin.y + banner), clear, clear, window, window);

    // The avatar is centred on the banner's bottom edge. A ring 4 units larger, in the window
    // colour, is drawn first so it cuts the avatar out of the banner.
    ImVec2 centre(origin.x + look.avatarLeft * u + look.avatar * u, origin.y + banner);
    drawList->AddCircleFilled(centre, (look.avatar + 4) * u, window, 40);
    drawList->AddCircleFilled(centre, look.avatar * u, colorFromName(sessionState.playerCard.name), 40);
    std::string initial = avatarInitial(sessionState.playerCard.name);
    ImFont* bold = (interfaceState.boldFont ? interfaceState.boldFont : ImGui::GetFont());
    float size = look.initialSize * ImGui::GetStyle().FontScaleMain;
    ImVec2 textSize = bold->CalcTextSizeA(size, FLT_MAX, 0.0f, initial.c_str());
    drawList->AddText(bold, size, ImVec2(centre.x - textSize.x / 2, centre.y - textSize.y / 2),
        ImGui::GetColorU32(palette::darkOnAccent), initial.c_str());
}

// Returns whether the close button was pressed.
bool drawCloseButton(ImVec2 origin, float cardWidth, float u)
{
    // The cross sits 22 units in from the card's top-right corner, with a 24-unit square as its
    // hit area.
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

void drawActions(const CardLook& look, float u)
{
    PlayerCardState& card = sessionState.playerCard;
    const bool self = card.relationship == "self";
    // Signed in means the auth token is not empty.
    const bool signedIn = webState.authToken[0] != '\0';
    const bool hasUser = card.userId > 0;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float half = (avail - spacing) * 0.5f;

    // Your own card has no mute or report row; only View profile is shown, at full width.
    if (!self) {
        ImGui::SetCursorPosY(ImGui::GetWindowHeight() - look.actionRow * u);
        // Once Report has been pressed, three reason buttons of a third of the width each replace
        // the Mute and Report buttons.
        if (card.reportReasonsOpen) {
            const float third = (avail - 2 * spacing) / 3;
            for (size_t i = 0; i < std::size(kReportReasons); ++i) {
                if (i > 0)
                    ImGui::SameLine();
                if (colorButton(kReportReasons[i], ImVec2(third, look.actionHeight * u), palette::ghost))
                    sendPlayerReport(kReportReasons[i]);
            }
        } else {
            // Muting only changes the local set of muted player ids and sets a status line;
            // nothing is sent.
            const bool muted = sessionState.mutedPlayers.count(card.playerId) > 0;
            if (colorButton(muted ? "Unmute" : "Mute", ImVec2(half, look.actionHeight * u), palette::ghost)) {
                if (muted) {
                    sessionState.mutedPlayers.erase(card.playerId);
                    card.status = "You'll see their chat again.";
                } else {
                    sessionState.mutedPlayers.insert(card.playerId);
                    card.status = "Their chat is hidden for you.";
                }
            }
            ImGui::SameLine();
            // Report works only for a player with an account, while you are signed in and no
            // request is pending.
            ImGui::BeginDisabled(!(hasUser && signedIn && card.pendingKind == WebRequestKind::None));
            const char* report = card.pendingKind == WebRequestKind::Report ? "Sending...##report" : "Report##report";
            if (colorButton(report, ImVec2(half, look.actionHeight * u), palette::ghost))
                card.reportReasonsOpen = true;
            ImGui::EndDisabled();
        }
    }

    ImGui::SetCursorPosY(ImGui::GetWindowHeight() - look.friendRow * u);
    if (!self) {
        FriendButton button = friendButton(hasUser, signedIn);
        ImGui::BeginDisabled(!button.enabled);
        if (colorButton(button.label, ImVec2(half, look.friendHeight * u), button.color))
            sendFriendRequest();
        ImGui::EndDisabled();
        ImGui::SameLine();
    }
    // Guests have no profile, so the button is disabled for them.
    ImGui::BeginDisabled(!hasUser);
    float profileWidth = self ? ImGui::GetContentRegionAvail().x : half;
    if (colorButton("View profile", ImVec2(profileWidth, look.friendHeight * u), palette::ghost))
        openUrlInBrowser(getWebBase() + "/profile/" + std::to_string(card.userId));
    ImGui::EndDisabled();
}

} // namespace

void drawPlayerCard(float uiScale)
{
    // A negative id means no card is open.
    if (sessionState.playerCard.playerId < 0)
        return;
    // A player who has left the list loses their card.
    if (!isListed(sessionState.playerCard.playerId)) {
        closePlayerCard();
        return;
    }
    // A window too small for the card at the interface scale draws it
    // smaller: its buttons stay inside the window.
    FittingScale scale(roomFor(kUsualCard, kCardMargin), roomFor(kCompactCard, kCompactCardMargin), uiScale);
    const CardLook& look = scale.compact ? kCompactCard : kUsualCard;
    const float u = scale.value;
    // Polled before drawing, so any result that arrived shows in this frame's status and buttons.
    pollPlayerCardRequests();
    // A fresh card starts at 0; the press that opened it (a name tag earlier
    // this frame) must not close it again.
    const bool openedThisFrame = sessionState.playerCard.openAnim == 0.0f;
    float& openAnim = sessionState.playerCard.openAnim;
    // Eases toward 1 at rate 18; a card only fades in, and closing removes it at once.
    openAnim = followTarget(openAnim, 1.0f, 18.0f, ImGui::GetIO().DeltaTime);

    bool close = false;
    if (beginFullscreenWindow("PlayerCard", true, sessionState.playerCard.openAnim)) {
        dimBackground(0.35f);
        // A left click outside the card closes it, except on the frame the card opened.
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left, false) && !openedThisFrame
            && outsideCard(ImGui::GetIO().MousePos, look, u))
            close = true;

        const float rise = 16 * u * (1.0f - sessionState.playerCard.openAnim);
        // Example: at openAnim 0.5 and u = 1 the card sits 8 pixels below its place.
        beginCenteredCard("PlayerCardBody", ImVec2(look.size.x * u, look.size.y * u), rise, u, look.padding);
        const ImVec2 origin = ImGui::GetWindowPos();
        const float cardWidth = ImGui::GetWindowWidth();
        // The banner reaches the card's edges, past the padding the card
        // clips its contents to.
        ImGui::PushClipRect(origin, ImVec2(origin.x + cardWidth, origin.y + ImGui::GetWindowHeight()), false);
        drawBannerAndAvatar(origin, cardWidth, look, u);
        ImGui::PopClipRect();
        if (drawCloseButton(origin, cardWidth, u))
            close = true;

        // At the card's own padding, where the lines below the name start.
        ImGui::SetCursorPos(
            ImVec2(ImGui::GetCursorStartPos().x, (look.banner + look.avatar + look.nameGap) * u));
        // Pushes only the vertical spacing between the name, the account line and the status; the
        // horizontal spacing is kept.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, look.lineSpacing * u});
        ImGui::PushFont(interfaceState.boldFont, look.nameSize);
        fittedTextLine(sessionState.playerCard.name);
        ImGui::PopFont();
        ImGui::PushStyleColor(ImGuiCol_Text, palette::muted);
        fittedTextLine(accountLine());
        ImGui::PopStyleColor();
        if (!sessionState.playerCard.status.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, palette::accent);
            // The status is stored in English and translated when drawn.
            fittedTextLine(translate(sessionState.playerCard.status));
            ImGui::PopStyleColor();
        }
        ImGui::PopStyleVar();

        drawActions(look, u);
        // Ends the card body begun by beginCenteredCard.
        ImGui::EndChild();
    }
    // Always run, as beginFullscreenWindow leaves the window open and its alpha pushed for the
    // caller.
    ImGui::End();
    ImGui::PopStyleVar();
    // The close is applied after the window has ended, so the card's state changes only once it
    // has been fully drawn.
    if (close)
        closePlayerCard();
}
