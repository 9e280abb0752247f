#include "headless_ui.h"

#include "graphics/graphics_state.h"
#include "session/local_player_name.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "ui/game_input.h"
#include "ui/interface_state.h"
#include "ui/name_tags.h"
#include "ui/player_list.h"
#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "ui/fitted_text.h"
#include "web/web_state.h"
#include "world/character.h"

#include <glm/gtc/matrix_transform.hpp>
#include <imgui_internal.h>

namespace {

using PlayerListTest = GameUiTest;

std::vector<int> playerIdsOf(const std::vector<PlayerListRow>& rows)
{
    std::vector<int> ids;
    for (const PlayerListRow& row : rows)
        ids.push_back(row.label.empty() ? row.playerId : -1);
    return ids;
}

// The list's title and the header of the players on no team stay in
// English, as team names stay as the game names them; the overflow row's
// word is in the player's language.
TEST_F(PlayerListTest, TitleAndNeutralHeaderStayEnglishAndTheOverflowWordIsTranslated)
{
    localisationState.englishUi = false;
    for (int id = 1; id <= 12; ++id)
        listPlayer(id, "P" + std::to_string(id));
    sessionState.connection.localPlayerId = 1;
    sessionState.game.teamsByPlayer[2] = TeamInfo {"Red", {1.0f, 0.0f, 0.0f}};
    frame([] { drawPlayerList(1.0f); });
    bool titled = false;
    for (const PlacedText& text : placedTexts())
        titled = titled || text.text == "Players";
    EXPECT_TRUE(titled);
    std::vector<PlayerListRow> rows = playerListRows(5);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].label, "Red");
    EXPECT_EQ(rows[2].label, "Neutral");
    EXPECT_TRUE(rows[4].isOverflow);
    EXPECT_EQ(rows[4].label, "+10 nữa");
}

TEST_F(PlayerListTest, LocalPlayerFirstAndOverflowCountsHiddenPlayers)
{
    for (int id = 1; id <= 12; ++id)
        listPlayer(id, "P" + std::to_string(id));
    sessionState.connection.localPlayerId = 5;

    std::vector<PlayerListRow> rows = playerListRows(10);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].playerId, 5);
    EXPECT_EQ(rows[1].playerId, 1);
    EXPECT_EQ(rows[4].playerId, 4);
    EXPECT_EQ(rows[5].playerId, 6);
    EXPECT_TRUE(rows[9].isOverflow);
    EXPECT_EQ(rows[9].label, "+3 more");

    // The overflow row takes the place of the last row that fits.
    std::vector<PlayerListRow> two = playerListRows(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].label, "+11 more");
}

TEST_F(PlayerListTest, TeamsGroupBySortedNameWithNeutralLast)
{
    listPlayer(1, "A");
    listPlayer(2, "B");
    listPlayer(3, "C");
    listPlayer(4, "D");
    sessionState.connection.localPlayerId = 3;
    sessionState.game.teamsByPlayer[1] = TeamInfo {"Red", {1, 0, 0}};
    sessionState.game.teamsByPlayer[3] = TeamInfo {"Blue", {0, 0, 1}};
    sessionState.game.teamsByPlayer[4] = TeamInfo {"Red", {0.5f, 0, 0}};

    std::vector<PlayerListRow> rows = playerListRows(10);
    EXPECT_EQ(playerIdsOf(rows), (std::vector<int> {-1, 3, -1, 1, 4, -1, 2}));
    EXPECT_EQ(rows[0].label, "Blue");
    EXPECT_EQ(rows[2].label, "Red");
    EXPECT_FLOAT_EQ(rows[2].color.x, 0.5f); // the last listed member's colour
    EXPECT_EQ(rows[5].label, "Neutral");

    // Only player rows count as hidden: 7 rows into a limit of 4 hides
    // rows 3 to 6, which hold two team-headed players and one neutral.
    std::vector<PlayerListRow> cut = playerListRows(4);
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[3].label, "+3 more");
}

// A list cut short keeps the local player: its team moves to the front when
// the cut would leave it out, and a single row is the local player's.
TEST_F(PlayerListTest, ACutListKeepsTheLocalPlayer)
{
    for (int id = 1; id <= 13; ++id)
        listPlayer(id, "P" + std::to_string(id));
    sessionState.connection.localPlayerId = 13;
    for (int id = 1; id <= 12; ++id)
        sessionState.game.teamsByPlayer[id] = TeamInfo {"Blue", {0, 0, 1}};
    sessionState.game.teamsByPlayer[13] = TeamInfo {"Red", {1, 0, 0}};
    sessionState.game.teamsByPlayer[5] = TeamInfo {"Red", {1, 0, 0}};
    // In full: Blue 1..4 6..12, then Red 13 5.
    struct Case {
        size_t maxRows;
        std::vector<int> ids; // -1 for a header or the overflow row
        std::string overflow;
    };
    for (const Case& c : {Case {5, {-1, 13, 5, -1, -1}, "+11 more"}, Case {3, {-1, 13, -1}, "+12 more"},
                          Case {2, {13, -1}, "+12 more"}, Case {1, {13}, ""}, Case {0, {}, ""}}) {
        SCOPED_TRACE(c.maxRows);
        std::vector<PlayerListRow> rows = playerListRows(c.maxRows);
        EXPECT_EQ(playerIdsOf(rows), c.ids);
        if (!c.overflow.empty()) {
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows.back().label, c.overflow);
        }
    }
    EXPECT_EQ(playerListRows(5)[0].label, "Red");
    EXPECT_EQ(playerListRows(5)[3].label, "Blue");

    // Where the local player is in view the order stays by team name.
    sessionState.connection.localPlayerId = 1;
    std::vector<PlayerListRow> rows = playerListRows(4);
    EXPECT_EQ(playerIdsOf(rows), (std::vector<int> {-1, 1, 2, -1}));
    EXPECT_EQ(rows[0].label, "Blue");
}

TEST_F(PlayerListTest, ColumnsComeFromTheFirstPlayerWithStatistics)
{
    listPlayer(1, "A");
    listPlayer(2, "B");
    sessionState.connection.localPlayerId = 1;
    sessionState.game.playerStats[1] = {};
    sessionState.game.playerStats[2] = {{"Kills", "1"}, {"Deaths", "2"}, {"Score", "3"}, {"Level", "4"}, {"Gold", "5"}};
    EXPECT_EQ(playerListColumns(), (std::vector<std::string> {"Kills", "Deaths", "Score"}));
}

// What the game names (a team, a statistic's key and value, each as long as
// its field holds) keeps to its room: a team header to the card, a key or a
// value to its column, and none runs into the names.
TEST_F(PlayerListTest, TeamNamesAndStatisticsKeepToTheirRoom)
{
    const std::string widest(23, 'W');
    for (int id = 1; id <= 3; ++id) {
        listPlayer(id, "P" + std::to_string(id));
        sessionState.game.teamsByPlayer[id] = TeamInfo {widest, {0.2f, 0.8f, 0.4f}};
        sessionState.game.playerStats[id] = {{widest, std::string(23, '9')}, {"K", widest}, {"Điểm số cao nhất", "7"}};
    }
    sessionState.connection.localPlayerId = 1;
    frame([] { drawPlayerList(1.0f); });
    ImGuiWindow* list = ImGui::FindWindowByName("PlayerList");
    ASSERT_NE(list, nullptr);
    const ImVec2 cardMin = list->Pos;
    const ImVec2 cardMax {list->Pos.x + list->Size.x, list->Pos.y + list->Size.y};
    for (const ImDrawVert& vertex : list->DrawList->VtxBuffer) {
        ASSERT_GE(vertex.pos.x, cardMin.x - 2.0f);
        ASSERT_LE(vertex.pos.x, cardMax.x + 2.0f);
    }
    int game = 0;
    for (const PlacedText& text : placedTexts()) {
        bool named = text.text.rfind("WW", 0) == 0 || text.text.rfind("99", 0) == 0 || text.text.rfind("Đi", 0) == 0;
        if (!named)
            continue;
        ++game;
        EXPECT_GE(text.min.x, text.roomMin.x - 0.5f) << text.text;
        EXPECT_LE(text.max.x, text.roomMax.x + 0.5f) << text.text;
    }
    // The team header, two of the keys, and two values of each row.
    EXPECT_EQ(game, 1 + 2 + 3 * 2);
}

// In a window too small for both, the chat keeps its corner; hidden, it
// leaves the room to the list, which then shows.
TEST_F(PlayerListTest, AHiddenChatLeavesItsRoomToTheList)
{
    io->DisplaySize = {320.0f, 240.0f};
    for (int id = 1; id <= 5; ++id)
        listPlayer(id, "P" + std::to_string(id));
    sessionState.connection.localPlayerId = 1;
    auto shown = [] {
        ImGuiWindow* list = ImGui::FindWindowByName("PlayerList");
        return list != nullptr && list->Active;
    };
    frame([] { drawPlayerList(1.0f); });
    EXPECT_FALSE(shown()) << "beside a chat that takes the window's lower part";
    interfaceState.chatVisible = false;
    frame([] { drawPlayerList(1.0f); });
    ASSERT_TRUE(shown());
    ImGuiWindow* list = ImGui::FindWindowByName("PlayerList");
    EXPECT_LE(list->Pos.y + list->Size.y, 240.0f);
    ImVec2 local = findItem(ImHashStr("row", 0, list->GetID(1)), list->Pos.x + list->Size.x / 2,
                            [] { drawPlayerList(1.0f); });
    EXPECT_GT(local.y, list->Pos.y);
}

TEST_F(PlayerListTest, NamesComeFromTheListOrFallBack)
{
    copyToBuffer(webState.username, "signed-in");
    sessionState.connection.localPlayerId = 8;
    listPlayer(2, "Listed");
    EXPECT_EQ(listedPlayerName(8), "signed-in");
    EXPECT_EQ(listedPlayerName(2), "Listed");
    EXPECT_EQ(listedPlayerName(99), "Player");
    listPlayer(8, "Server name");
    EXPECT_EQ(localPlayerName(), "Server name");
}

TEST_F(PlayerListTest, ClickingARowOpensThatPlayersCard)
{
    listPlayer(1, "A");
    listPlayer(2, "B");
    sessionState.connection.localPlayerId = 1;
    auto draw = [] { drawPlayerList(1.0f); };
    frame(draw);
    ImGuiWindow* list = windowNamed("PlayerList");
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->Size.x, 210.0f);
    EXPECT_FLOAT_EQ(list->Size.y, 2 * 30 + 38 + 8);
    ImGuiID row = ImHashStr("row", 0, list->GetID(2));
    ASSERT_TRUE(clickItem(row, 1280 - 12 - 105, draw));
    EXPECT_EQ(sessionState.playerCard.playerId, 2);
}

// A camera at the origin looking down -Z with a 90-degree, square view onto
// an 800 x 800 display: a point (x, y, -z) lands at ndc (x / z, y / z).
class NameTagTest : public GameUiTest {
protected:
    void SetUp() override
    {
        GameUiTest::SetUp();
        io->DisplaySize = ImVec2(800, 800);
        sessionState.appState = AppState::InGame;
        sessionState.localCharacter = addCharacter(glm::vec3(0, 0, 5), false);
        graphicsState.mainCamera.position = glm::vec3(0.0f);
    }

    void draw()
    {
        frame([this] { drawNameTags(view, projection, 1.0f); });
    }

    void addRemote(int id, const std::string& name, glm::vec3 root)
    {
        listPlayer(id, name);
        sessionState.remoteCharacters[id] = addCharacter(root, true);
    }

    glm::mat4 view {1.0f};
    glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 1000.0f);
};

TEST_F(NameTagTest, TagSitsOnTheProjectedAnchor)
{
    addRemote(4, "Mai", glm::vec3(2.0f, 0.1f, -10.0f)); // anchor (2, 4, -10): ndc (0.2, 0.4)
    draw();
    ASSERT_EQ(interfaceState.nameTagRects.size(), 1u);
    const NameTagRect& tag = interfaceState.nameTagRects[0];
    ImVec2 text = ImGui::GetFont()->CalcTextSizeA(15, FLT_MAX, 0, "Mai");
    float sx = (0.2f / 2 + 0.5f) * 800;
    float sy = (0.5f - 0.4f / 2) * 800;
    EXPECT_EQ(tag.playerId, 4);
    EXPECT_NEAR(tag.x0, sx - text.x / 2 - 10, 0.01f);
    EXPECT_NEAR(tag.x1, sx + text.x / 2 + 10, 0.01f);
    EXPECT_NEAR(tag.y1, sy, 0.01f);
    EXPECT_NEAR(tag.y0, sy - text.y - 6, 0.01f);

    // A team adds its dot's width.
    sessionState.game.teamsByPlayer[4] = TeamInfo {"Red", {1, 0, 0}};
    draw();
    ASSERT_EQ(interfaceState.nameTagRects.size(), 1u);
    EXPECT_NEAR(interfaceState.nameTagRects[0].x1 - interfaceState.nameTagRects[0].x0, text.x + 12 + 20, 0.01f);
}

// Tags follow the HUD's scale: at the interface scale where the window has
// room, smaller in a window too small for the HUD at that scale.
TEST_F(NameTagTest, TagsAreDrawnAtTheHudsScale)
{
    addRemote(4, "Mai", glm::vec3(0.0f, -3.9f, -10.0f));
    draw();
    ImVec2 text = ImGui::GetFont()->CalcTextSizeA(15, FLT_MAX, 0, "Mai");
    struct Case {
        ImVec2 display;
        float uiScale;
        float drawnAt;
    };
    for (Case c : {Case {{800, 800}, 1.85f, 1.85f}, Case {{320, 240}, 1.85f, 1.0f}, Case {{480, 360}, 1.85f, 1.5f}}) {
        SCOPED_TRACE(testing::Message() << c.display.x << " x " << c.display.y);
        io->DisplaySize = c.display;
        frame([&] { drawNameTags(view, projection, c.uiScale); });
        ASSERT_EQ(interfaceState.nameTagRects.size(), 1u);
        const NameTagRect& tag = interfaceState.nameTagRects[0];
        ImVec2 drawn = ImGui::GetFont()->CalcTextSizeA(15 * c.drawnAt, FLT_MAX, 0, "Mai");
        EXPECT_NEAR(tag.y1 - tag.y0, (text.y + 6) * c.drawnAt, 0.01f);
        EXPECT_NEAR(tag.x1 - tag.x0, drawn.x + 20 * c.drawnAt, 0.01f);
    }
}

TEST_F(NameTagTest, DistanceBehindAndOffScreenDecideWhichTagsDraw)
{
    addRemote(1, "Near", glm::vec3(0, -3.9f, -80)); // 80 away: alpha 0.75
    addRemote(2, "Far", glm::vec3(0, -3.9f, -120));
    addRemote(3, "Behind", glm::vec3(0, -3.9f, 10));
    addRemote(4, "Aside", glm::vec3(13, -3.9f, -10)); // ndc x 1.3
    addRemote(5, "", glm::vec3(0, -3.9f, -20));
    draw();
    ASSERT_EQ(interfaceState.nameTagRects.size(), 1u);
    EXPECT_EQ(interfaceState.nameTagRects[0].playerId, 1);

    bool faded = false;
    for (const ImDrawVert& vertex : ImGui::GetBackgroundDrawList(ImGui::GetMainViewport())->VtxBuffer)
        faded |= vertex.col == IM_COL32(255, 255, 255, 191);
    EXPECT_TRUE(faded);
}

TEST_F(NameTagTest, NothingOutsideALiveGameAndRectsKept)
{
    addRemote(1, "Mai", glm::vec3(0, 0, -10));
    draw();
    ASSERT_EQ(interfaceState.nameTagRects.size(), 1u);
    sessionState.disconnectMessage = "Connection lost.";
    sessionState.remoteCharacters.clear();
    draw();
    EXPECT_EQ(interfaceState.nameTagRects.size(), 1u);
}

} // namespace

// Where two tags overlap, the nearer one is drawn over the farther whatever
// their ids, and a click there opens the card of the tag seen on top.
TEST_F(NameTagTest, NearerTagLiesOnTopAndTakesTheClick)
{
    struct Case {
        int nearId, farId;
    };
    for (Case c : {Case {1, 2}, Case {2, 1}}) {
        SCOPED_TRACE(testing::Message() << "near " << c.nearId << ", far " << c.farId);
        sessionState.remoteCharacters.clear();
        addRemote(c.nearId, "Nearby", glm::vec3(0.0f, -3.9f, -10.0f));  // anchor ndc (0, 0)
        addRemote(c.farId, "Faraway", glm::vec3(0.6f, -3.7f, -12.0f)); // ndc (0.05, 0.017)
        auto draw = [this] {
            handleGameInput(1.0f);
            drawNameTags(view, projection, 1.0f);
        };
        frame(draw);
        ASSERT_EQ(interfaceState.nameTagRects.size(), 2u);
        const NameTagRect far = interfaceState.nameTagRects[0];
        const NameTagRect near = interfaceState.nameTagRects[1];
        ASSERT_EQ(far.playerId, c.farId);
        ASSERT_EQ(near.playerId, c.nearId);
        ASSERT_LT(far.y0, near.y0);

        ImVec2 both {(std::max(far.x0, near.x0) + std::min(far.x1, near.x1)) / 2, (near.y0 + far.y1) / 2};
        ASSERT_LT(both.y, far.y1);
        click(both, draw);
        EXPECT_EQ(sessionState.playerCard.playerId, c.nearId);
        closePlayerCard();

        click({far.x1 - 2.0f, far.y0 + 1.0f}, draw); // only the far tag is there
        EXPECT_EQ(sessionState.playerCard.playerId, c.farId);
        closePlayerCard();
    }
}
