/*
 * Tests the player card view in headless frames at scale 1. Each test opens a card for a listed
 * player, draws it, then reads placed texts, item positions or session state to check the card's
 * lines, its Mute button and when it closes. The fixture lists the local player (id 1) and a
 * guest, Mai (id 2). settle draws thirty frames before any check reads the card.
 */
#include "headless_ui.h"

#include "session/player_card.h"
#include "session/session_state.h"
#include "ui/fitted_text.h"
#include "ui/player_card_view.h"

#include <imgui_internal.h>

namespace {

void drawCard()
{
    drawPlayerCard(1.0f);
}

// The 340-wide card is centred on the 1280-wide display; its buttons' left
// halves lie around x 560.
constexpr float kLeftHalfX = 560.0f;

class PlayerCardViewTest : public GameUiTest {
protected:
    void SetUp() override
    {
        GameUiTest::SetUp();
        sessionState.connection.localPlayerId = 1;
        listPlayer(1, "Me", 0);
        listPlayer(2, "Mai", 0);
    }

    void settle()
    {
        for (int i = 0; i < 30; ++i)
            frame(drawCard);
    }

    // Items are looked up by label within the card's body window, so a label in any other window
    // won't match.
    ImGuiID cardItem(const char* label) { return itemId("PlayerCard/PlayerCardBody", label); }
};

TEST_F(PlayerCardViewTest, OwnCardHasNoActionRow)
{
    openPlayerCard(1);
    settle();
    EXPECT_NE(frameText(drawCard).find("This is you"), std::string::npos);
    // The test takes a negative y from findItem to mean no Mute button was found: your own card
    // has no action row.
    EXPECT_LT(findItem(cardItem("Mute"), kLeftHalfX, drawCard).y, 0.0f);
}

// The name starts where the lines below it start, at the card's padding.
TEST_F(PlayerCardViewTest, NameLinesUpWithTheLinesBelowIt)
{
    openPlayerCard(2);
    settle();
    const PlacedText* name = nullptr;
    const PlacedText* below = nullptr;
    for (const PlacedText& text : placedTexts()) {
        if (text.text == "Mai")
            name = &text;
        else if (text.text == "Guest player")
            below = &text;
    }
    ASSERT_TRUE(name && below);
    EXPECT_FLOAT_EQ(name->min.x, below->min.x);
}

TEST_F(PlayerCardViewTest, GuestCardMutesAndRemembersIt)
{
    openPlayerCard(2);
    settle();
    EXPECT_NE(frameText(drawCard).find("Guest player"), std::string::npos);
    ASSERT_TRUE(clickItem(cardItem("Mute"), kLeftHalfX, drawCard));
    // Muting is kept in sessionState.mutedPlayers, so the same card reopened shows Unmute.
    EXPECT_EQ(sessionState.mutedPlayers.count(2), 1u);
    EXPECT_NE(frameText(drawCard).find("Their chat is hidden for you."), std::string::npos);

    openPlayerCard(2);
    settle();
    ASSERT_TRUE(clickItem(cardItem("Unmute"), kLeftHalfX, drawCard));
    EXPECT_EQ(sessionState.mutedPlayers.count(2), 0u);
    EXPECT_EQ(sessionState.playerCard.status, "You'll see their chat again.");
}

TEST_F(PlayerCardViewTest, MemberLineCountsFriendsAndShowsTheJoinDate)
{
    struct Case {
        int friendCount;
        const char* createdAt;
        const char* line;
    };
    // A friendCount of -1 with a join date gives the date instead of a count; 1 gives the singular
    // "friend" and 0 the plural.
    const Case cases[] = {
        {1, "", "Member  \xC2\xB7  1 friend\n"},
        {0, "", "Member  \xC2\xB7  0 friends\n"},
        {-1, "2026-02-03", "Member  \xC2\xB7  since 2026-02-03\n"},
    };
    // playerList[1] is Mai, the second listed player; a userId makes her card show the Member line
    // rather than Guest player.
    sessionState.connection.playerList[1].userId = 50;
    for (const Case& c : cases) {
        openPlayerCard(2);
        sessionState.playerCard.friendCount = c.friendCount;
        sessionState.playerCard.createdAt = c.createdAt;
        settle();
        EXPECT_NE(frameText(drawCard).find(c.line), std::string::npos) << c.line;
    }
}

TEST_F(PlayerCardViewTest, PressOutsideClosesButNotThePressThatOpenedIt)
{
    openPlayerCard(2);
    // The press that opened the card is still held at (20, 20), outside the card; the card must
    // stay open through it.
    io->MousePos = ImVec2(20, 20);
    io->MouseDown[0] = true;
    frame(drawCard);
    EXPECT_EQ(sessionState.playerCard.playerId, 2);
    io->MouseDown[0] = false;
    settle();

    click(ImVec2(640, 360), drawCard);
    EXPECT_EQ(sessionState.playerCard.playerId, 2);
    // (640, 360) lies inside the centred card; 151 pixels lower is outside it, so this press
    // closes the card and sets playerId to -1.
    click(ImVec2(640, 360 + 151), drawCard);
    EXPECT_EQ(sessionState.playerCard.playerId, -1);
}

TEST_F(PlayerCardViewTest, PlayerLeavingTheListClosesTheCard)
{
    openPlayerCard(2);
    settle();
    // pop_back removes Mai, the last listed player, and the next frame closes her card.
    sessionState.connection.playerList.pop_back();
    frame(drawCard);
    EXPECT_EQ(sessionState.playerCard.playerId, -1);
}

} // namespace
