/*
 * Exercises the player card against a local test website. Opening a card loads the player's
 * profile with the stored token, friend requests and reports post to the website, and
 * pollPlayerCardRequests applies each answer. The fixture lists three players (the local one,
 * another with user id 42, and a guest with user id 0) and points the web state at the test
 * website. A card replaced or closed while its request runs moves that request to
 * sessionState.parkedWebRequests, where it finishes without touching the card. Long answers must
 * be cut to a line, and pending requests must give up once the process is asked to close.
 */
#include "client_session.h"

#include "platform/character_cut.h"
#include "platform/close_request.h"
#include "platform/text_fields.h"
#include "session/chat.h"
#include "session/player_card.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "web/web_state.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kLocalId = 1;
constexpr int kOtherId = 2;
constexpr int kOtherUser = 42;

class PlayerCardTest : public WebsiteTest {
protected:
    void SetUp() override
    {
        WebsiteTest::SetUp();
        // The resets run before the answers and player list are set, and again in TearDown, so no
        // card state or parked request crosses tests.
        resetClientValues();
        reset();
        website.setDefaultAnswers();
        copyToBuffer(webState.webBase, website.base());
        copyToBuffer(webState.authToken, "card-token");
        sessionState.connection.localPlayerId = kLocalId;
        // User id 0 marks the guest: the tests expect no profile load and no report for player 3.
        listPlayer(kLocalId, "Me", 7);
        listPlayer(kOtherId, "Mai", kOtherUser);
        listPlayer(3, "Guest", 0);
    }

    void TearDown() override
    {
        reset();
        resetClientValues();
        WebsiteTest::TearDown();
    }

    static void reset()
    {
        resetSessionState();
        // The reset keeps superseded requests; this test waits for them.
        sessionState.parkedWebRequests.clear();
    }

    static void listPlayer(int playerId, const std::string& name, int userId)
    {
        PlayerListEntry entry {};
        entry.playerId = playerId;
        writeTextField(entry.name, sizeof(entry.name), name);
        entry.userId = userId;
        sessionState.connection.playerList.push_back(entry);
    }

    // Polls as the card does each frame until the pending answer is applied.
    static void waitForAnswer()
    {
        // The 10-second limit turns a request that never finishes into a failed assertion instead
        // of a hung test.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const PlayerCardState& card = sessionState.playerCard;
        while (card.pendingKind != WebRequestKind::None && std::chrono::steady_clock::now() < limit) {
            pollPlayerCardRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(sessionState.playerCard.pendingKind, WebRequestKind::None);
    }

    void openLoaded(int playerId)
    {
        openPlayerCard(playerId);
        // Clearing the recorded requests after the profile load lets onlyRequest see just the
        // request the test sends next.
        waitForAnswer();
        website.clearRequests();
    }

    RecordedRequest onlyRequest() const
    {
        std::vector<RecordedRequest> seen = website.requests();
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? RecordedRequest {} : seen[0];
    }

    void answerSlowly(const std::string& method, const std::string& path, const std::string& body, int delayMs)
    {
        WebAnswer slow;
        slow.body = body;
        slow.delayMs = delayMs;
        website.setAnswer(method, path, slow);
    }
};

TEST_F(PlayerCardTest, OpeningLoadsTheProfileWithTheToken)
{
    openPlayerCard(kOtherId);
    EXPECT_EQ(sessionState.playerCard.playerId, kOtherId);
    EXPECT_EQ(sessionState.playerCard.userId, kOtherUser);
    EXPECT_EQ(sessionState.playerCard.name, "Mai");
    EXPECT_EQ(sessionState.playerCard.pendingKind, WebRequestKind::Profile);
    waitForAnswer();

    RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.method, "GET");
    // The path uses the user id, 42, not the player id, 2.
    EXPECT_EQ(request.path, "/api/users/42");
    EXPECT_EQ(request.header("Authorization"), "Bearer card-token");
    // These values come from the website's default answers set in SetUp.
    EXPECT_EQ(sessionState.playerCard.relationship, "none");
    EXPECT_EQ(sessionState.playerCard.friendCount, 2);
    EXPECT_EQ(sessionState.playerCard.createdAt, "2026-01-01");
    EXPECT_EQ(sessionState.playerCard.status, "");
}

TEST_F(PlayerCardTest, GuestsUnlistedPlayersAndMissingTokensAskNothing)
{
    // Player 3 has user id 0, so the card opens with no profile request.
    openPlayerCard(3);
    EXPECT_EQ(sessionState.playerCard.playerId, 3);
    EXPECT_EQ(sessionState.playerCard.pendingKind, WebRequestKind::None);

    // An unlisted id leaves the open card as it is.
    openPlayerCard(99);
    EXPECT_EQ(sessionState.playerCard.playerId, 3);

    copyToBuffer(webState.authToken, "");
    // With an empty token the profile is not loaded and the card's pending kind stays None.
    openPlayerCard(kOtherId);
    EXPECT_EQ(sessionState.playerCard.pendingKind, WebRequestKind::None);
    sendFriendRequest(); // the card disables the button; the request still goes without a token
    waitForAnswer();
    EXPECT_EQ(onlyRequest().path, "/api/friends/request");
    EXPECT_FALSE(onlyRequest().hasHeader("Authorization"));
}

TEST_F(PlayerCardTest, LongCreationDatesAreCutAndTheLocalCardStaysSelf)
{
    answer("GET", "/api/users/", R"({"relationship":"incoming","friendCount":1,"createdAt":"2025-03-04T10:00:00Z"})");
    openPlayerCard(kLocalId);
    waitForAnswer();
    // The answer says incoming, but the local player's own card keeps self; the creation date is
    // cut to its first ten bytes.
    EXPECT_EQ(sessionState.playerCard.relationship, "self");
    EXPECT_EQ(sessionState.playerCard.friendCount, 1);
    EXPECT_EQ(sessionState.playerCard.createdAt, "2025-03-04");
}

// What a website words at length (an answer may hold up to 1 MB) reaches
// the card as a line's worth: the status is kept to the error line's bytes,
// the date to its ten, each of whole characters, for every request.
TEST_F(PlayerCardTest, WebsiteTextsAreKeptToALineWhereTheyArrive)
{
    // Multi-byte UTF-8 lines push the error far past a line. The full-width digits in createdAt
    // take three bytes each, so a ten-byte cut keeps three whole characters.
    std::string error = "Slow ";
    while (error.size() < 200000)
        error += "dừng lại\n";
    const std::string body = R"({"success":false,"error":")" + error + R"(","createdAt":"２０２５-03-04"})";
    answer("GET", "/api/users/", body);
    answer("POST", "/api/friends/request", body);
    answer("POST", "/api/reports", body);
    openPlayerCard(kOtherId);
    waitForAnswer();
    EXPECT_EQ(sessionState.playerCard.createdAt, "２０２"); // 9 of the 10 bytes
    // Each pass checks the status of the answer just applied, then sends the next request:
    // profile, then friend request, then report.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        const std::string& status = sessionState.playerCard.status;
        EXPECT_LE(status.size(), kWebsiteLineBytes);
        // A cut inside a character drops up to three more bytes, so the status is at most
        // kWebsiteLineBytes and at least three fewer.
        EXPECT_GE(status.size(), kWebsiteLineBytes - 3);
        EXPECT_EQ(status, error.substr(0, status.size()));
        EXPECT_EQ(wholeCharactersLength(status + "\x80", status.size()), status.size()) << "half a character";
        if (kind == 0)
            sendFriendRequest();
        else if (kind == 1)
            sendPlayerReport("Cheating");
        waitForAnswer();
    }
}

TEST_F(PlayerCardTest, ReplacedCardsParkTheirRequestAndNeverSeeTheAnswer)
{
    // The 100 ms delay keeps the first profile request running when the second card opens.
    answerSlowly("GET", "/api/users/", R"({"relationship":"friends","friendCount":9})", 100);
    openPlayerCard(kOtherId);
    openPlayerCard(kLocalId);
    // Replacing the card parks the first request instead of waiting for it.
    EXPECT_EQ(sessionState.parkedWebRequests.size(), 1u);
    waitForAnswer();
    EXPECT_EQ(sessionState.playerCard.playerId, kLocalId);
    // The first card's friends answer never reaches the local card.
    EXPECT_EQ(sessionState.playerCard.relationship, "self");

    // The parked request is dropped once a poll finds it finished.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sessionState.parkedWebRequests.empty() && std::chrono::steady_clock::now() < limit) {
        pollPlayerCardRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(sessionState.parkedWebRequests.empty());
    EXPECT_EQ(sessionState.playerCard.relationship, "self");

    // A card closed while waiting drops the answer too.
    openPlayerCard(kOtherId);
    // Closing with a request pending parks it and clears the pending kind.
    closePlayerCard();
    EXPECT_EQ(sessionState.playerCard.pendingKind, WebRequestKind::None);
    EXPECT_EQ(sessionState.parkedWebRequests.size(), 1u);
}

TEST_F(PlayerCardTest, FriendRequestAnswersSetRelationshipAndStatus)
{
    struct Case {
        const char* answer;
        const char* relationship;
        const char* status;
    };
    // The already-friends error sets the relationship to friends with no status; any other error
    // shows its text and leaves the profile's relationship, none.
    const Case cases[] = {
        {R"({"success":true,"relationship":"outgoing"})", "outgoing", "Friend request sent."},
        {R"({"success":true,"relationship":"friends"})", "friends", "You're now friends!"},
        {R"({"success":false,"error":"You are already friends."})", "friends", ""},
        {R"({"success":false,"error":"Slow down."})", "none", "Slow down."},
    };
    for (const Case& c : cases) {
        answer("POST", "/api/friends/request", c.answer);
        openLoaded(kOtherId);
        sendFriendRequest();
        EXPECT_EQ(sessionState.playerCard.pendingKind, WebRequestKind::FriendRequest);
        // onlyRequest below checks that this second call sent nothing.
        sendFriendRequest(); // ignored while one is pending
        waitForAnswer();
        RecordedRequest request = onlyRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, R"({"userId":42})");
        EXPECT_EQ(request.header("Authorization"), "Bearer card-token");
        EXPECT_EQ(sessionState.playerCard.relationship, c.relationship) << c.answer;
        EXPECT_EQ(sessionState.playerCard.status, c.status) << c.answer;
    }
}

// The test website as scripts/play runs it answers with a relationship the
// card knows, so its friend button no longer offers "Add friend".
TEST_F(PlayerCardTest, TheTestWebsitesFriendAnswerIsOneTheCardReads)
{
    openLoaded(kOtherId);
    sendFriendRequest();
    waitForAnswer();
    EXPECT_EQ(sessionState.playerCard.relationship, "outgoing");
    EXPECT_EQ(sessionState.playerCard.status, "Friend request sent.");
}

TEST_F(PlayerCardTest, ReportCarriesTheReasonAndTheLastFiveChatLines)
{
    webState.gameId = 3;
    openLoaded(kOtherId);
    // Sending a report closes the reasons list before the answer comes.
    sessionState.playerCard.reportReasonsOpen = true;
    sendPlayerReport("Cheating");
    EXPECT_FALSE(sessionState.playerCard.reportReasonsOpen);
    waitForAnswer();
    EXPECT_EQ(onlyRequest().path, "/api/reports");
    EXPECT_EQ(onlyRequest().body, R"({"userId":42,"gameId":3,"reason":"Cheating"})");
    EXPECT_EQ(sessionState.playerCard.status, "Thanks. The report was sent.");

    for (int i = 1; i <= 7; ++i)
        sessionState.chatLog.push_back(ChatLine {"Mai", "line " + std::to_string(i), false});
    sessionState.chatLog.push_back(ChatLine {"Mai", "joined", true});
    sessionState.chatLog.push_back(ChatLine {"Maia", "other", false});
    sessionState.chatLog.push_back(ChatLine {"Mai", "say \"hi\"", false});
    website.clearRequests();
    sendPlayerReport("Bad language");
    waitForAnswer();
    EXPECT_EQ(onlyRequest().body,
        R"({"userId":42,"gameId":3,"reason":"Bad language | line 4 | line 5 | line 6 | line 7 | say \"hi\""})");
}

TEST_F(PlayerCardTest, UnreachableWebsiteShowsTheStatusAndFreesTheCard)
{
    openLoaded(kOtherId);
    WebAnswer dropped;
    // A dropped connection fails the report without an answer; the status then says the website is
    // unreachable and the card takes new requests.
    dropped.dropConnection = true;
    website.setAnswer("POST", "/api/reports", dropped);
    sendPlayerReport("Bullying");
    waitForAnswer();
    EXPECT_EQ(sessionState.playerCard.status, "Couldn't reach the website.");
    EXPECT_EQ(sessionState.playerCard.pendingKind, WebRequestKind::None);

    // Guests cannot be reported.
    openPlayerCard(3);
    website.clearRequests();
    // Player 3 is a guest with user id 0, so the report is refused before any request is made.
    sendPlayerReport("Bullying");
    EXPECT_EQ(sessionState.playerCard.pendingKind, WebRequestKind::None);
    EXPECT_TRUE(website.requests().empty());
}

} // namespace

// Requests still waiting on a website that never finishes must not hold
// the process at its end: the close request makes them give up.
TEST_F(PlayerCardTest, PendingRequestsGiveUpOnClose)
{
    // A dribbled answer sends its 1000 bytes slowly, so both profile requests are still running
    // when the close is requested.
    WebAnswer dribble;
    dribble.mode = AnswerMode::Dribble;
    dribble.body = std::string(1000, ' ');
    website.setAnswer("GET", "/api/users/", dribble);
    openPlayerCard(kOtherId);
    // Closing parks the first request; reopening starts a second that stays pending on the card.
    closePlayerCard();
    openPlayerCard(kOtherId);
    ASSERT_EQ(sessionState.parkedWebRequests.size(), 1u);
    // The pause lets both requests reach the website before the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    requestClose();
    auto started = std::chrono::steady_clock::now();
    // Destroying the parked and the pending request must return within a second once the close is
    // requested.
    sessionState.parkedWebRequests.clear();
    sessionState.playerCard.pendingRequest = {};
    auto took = std::chrono::steady_clock::now() - started;
    // Clearing the close request keeps it from reaching the tests that follow.
    clearCloseRequest();
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}
