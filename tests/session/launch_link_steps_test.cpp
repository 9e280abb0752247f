#include "session/launch_link_steps.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "web/launch_link.h"
#include "web/runtime_environment.h"
#include "web/saved_token.h"
#include "web/sign_in.h"
#include "web/url_text.h"
#include "web/web_state.h"

#include "client_session.h"

namespace {

// The client was started for the test website ("--web"), which is
// therefore its own website.
class LaunchLinkTest : public ClientSessionTest {
protected:
    void SetUp() override
    {
        ClientSessionTest::SetUp();
        // Makes the test website the client's own, as if the client were started with --web. Tests
        // that need a different own website overwrite this.
        copyToBuffer(webState.webBase, website.base());
    }

    std::string linkTo(const std::string& web, const std::string& ticket = "T1") const
    {
        // Both values are URL-encoded, so a ticket with quotes or spaces reaches the client whole.
        return "zorv://launch?ticket=" + urlEncode(ticket) + "&web=" + urlEncode(web);
    }

    void expectSessionUntouched() const
    {
        // This is what a refused link must leave: no token, the default server, the own website,
        // no game, no auto-connect and the sign-in screen.
        EXPECT_STREQ(webState.authToken, "");
        EXPECT_STREQ(webState.serverHost, kDefaultServerHost);
        EXPECT_EQ(webState.serverPort, kDefaultServerPort);
        EXPECT_EQ(std::string(webState.webBase), website.base());
        EXPECT_EQ(webState.gameId, 0);
        EXPECT_FALSE(webState.autoConnect);
        EXPECT_EQ(sessionState.appState, AppState::SignIn);
    }
};

}

TEST_F(LaunchLinkTest, RedeemedTicketFillsTheSession)
{
    answer("POST", "/api/launch/redeem", R"({"token":"launch-token","host":"10.1.2.3","port":4321,"gameId":17})");
    std::string error;
    // The web value ends in two extra slashes and still names the own website, and webBase stays
    // without the slashes. The ticket's quote must come back escaped in the JSON body.
    ASSERT_TRUE(useLaunchLink(linkTo(website.base() + "//", "a\"b c"), error)) << error;

    auto requests = website.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/launch/redeem");
    EXPECT_EQ(requests[0].body, R"({"ticket":"a\"b c"})");
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));

    EXPECT_EQ(std::string(webState.webBase), website.base());
    EXPECT_STREQ(webState.authToken, "launch-token");
    EXPECT_STREQ(webState.serverHost, "10.1.2.3");
    EXPECT_EQ(webState.serverPort, 4321);
    EXPECT_EQ(webState.gameId, 17);
    EXPECT_TRUE(webState.autoConnect);
    EXPECT_EQ(sessionState.appState, AppState::PlayMenu);
}

TEST_F(LaunchLinkTest, GameIdBelowOneBecomesNone)
{
    answer("POST", "/api/launch/redeem", R"({"token":"t","host":"h","port":1,"gameId":-3})");
    std::string error;
    ASSERT_TRUE(useLaunchLink(linkTo(website.base()), error));
    // A gameId of -3 is stored as 0, while the rest of the answer is still taken, down to a port
    // of 1.
    EXPECT_EQ(webState.gameId, 0);
    EXPECT_EQ(webState.serverPort, 1);
}

TEST_F(LaunchLinkTest, InvalidLinksAreRefusedWithoutARequest)
{
    const std::string invalid = "This launch link is not valid. Press Play on the website again.";
    // In order: no query, no ticket, an empty ticket, a non-http scheme, an upper-case scheme, a
    // scheme with one slash, an empty web value, and a web key with no value.
    const std::string links[] = {
        "zorv://",
        "zorv://launch?web=" + urlEncode(website.base()),
        linkTo(website.base(), ""),
        linkTo("ftp://127.0.0.1"),
        linkTo("HTTP://127.0.0.1"),
        linkTo("http:/127.0.0.1"),
        linkTo(""),
        "zorv://launch?ticket=T&web",
    };
    for (const std::string& link : links) {
        std::string error;
        EXPECT_FALSE(useLaunchLink(link, error)) << link;
        EXPECT_EQ(error, invalid) << link;
    }
    EXPECT_TRUE(website.requests().empty());
    expectSessionUntouched();
}

TEST_F(LaunchLinkTest, ConfiguredWebsiteMustMatchExactly)
{
    // With a configured website, the link's web value must equal it whatever webBase says. Here
    // webBase is the default, yet the link to the test website with a trailing slash is still
    // redeemed at the end.
    webState.configWeb = website.base();
    copyToBuffer(webState.webBase, kDefaultWebBase);
    std::string other = "http://127.0.0.1:" + std::to_string(website.port() + 1);
    std::string upper = "HTTP" + website.base().substr(4);
    for (const std::string& web : {other, std::string("https") + website.base().substr(4), upper}) {
        std::string error;
        EXPECT_FALSE(useLaunchLink(linkTo(web), error));
        if (web != upper) { // that one already fails the scheme check
            EXPECT_EQ(error, "This link is for another website (" + web + ").");
        }
    }
    EXPECT_TRUE(website.requests().empty());

    // An answer without a gameId is still usable.
    answer("POST", "/api/launch/redeem", R"({"token":"t","host":"h","port":80})");
    std::string error;
    EXPECT_TRUE(useLaunchLink(linkTo(website.base() + "/"), error)) << error;
}

TEST_F(LaunchLinkTest, UnusableAnswers)
{
    const std::string unreachable = "Could not reach " + website.base() + ". Press Play on the website again.";
    struct Case {
        std::string answer;
        std::string error;
    };
    // An error field decides only when the answer lacks a usable token, host or port: the second
    // case is redeemed in spite of its error, and the fourth shows its error. A port given as
    // text, a port of 70000, a missing field, an empty body and HTML all give the reach error.
    const Case cases[] = {
        {R"({"error":"Ticket expired"})", "Ticket expired"},
        {R"({"token":"t","host":"h","port":4000,"error":"ignored"})", ""},
        {R"({"token":"t","host":"h","port":"4000"})", unreachable},
        {R"({"token":"t","host":"h","port":0,"error":"Bad port"})", "Bad port"},
        {R"({"token":"t","host":"h","port":70000})", unreachable},
        {R"({"token":"t","port":4000})", unreachable},
        {R"({"host":"h","port":4000})", unreachable},
        {"", unreachable},
        {"<html>502 Bad Gateway</html>", unreachable},
    };
    for (const Case& c : cases) {
        answer("POST", "/api/launch/redeem", c.answer);
        std::string error;
        bool redeemed = useLaunchLink(linkTo(website.base()), error);
        EXPECT_EQ(redeemed, c.error.empty()) << c.answer;
        if (!redeemed) {
            EXPECT_EQ(error, c.error) << c.answer;
            expectSessionUntouched();
        }
        // A redeemed case changes the session, so each case starts again from a fresh session
        // pointed at the test website.
        resetSession();
        copyToBuffer(webState.webBase, website.base());
    }
}

TEST_F(LaunchLinkTest, WithoutConfigurationTheDefaultWebsiteIsTheOwnOne)
{
    // With webBase at the default, the test website counts as another website, and the refusal
    // leaves webBase as it was.
    copyToBuffer(webState.webBase, kDefaultWebBase);
    std::string error;
    EXPECT_FALSE(useLaunchLink(linkTo(website.base()), error));
    EXPECT_EQ(error, "This link is for another website (" + website.base() + ").");
    EXPECT_TRUE(website.requests().empty());
    EXPECT_STREQ(webState.webBase, kDefaultWebBase);
}

// A link can be put on any web page; whatever it names, only our own website
// is ever asked, and the player's saved token is only replaced by one from it.
TEST_F(LaunchLinkTest, HostileLinksMakeNoRequestAndKeepTheSavedToken)
{
    // A second website that must never be asked, so any request a link sends elsewhere shows up on
    // it.
    TestWebsite other;
    std::string startError;
    ASSERT_TRUE(other.start(0, startError)) << startError;
    other.setDefaultAnswers();
    website.setDefaultAnswers();

    const std::string own = website.base();
    const std::string ownAddress = "127.0.0.1:" + std::to_string(website.port());
    const std::string otherAddress = "127.0.0.1:" + std::to_string(other.port());
    const std::string another = "This link is for another website (";
    const std::string invalid = "This launch link is not valid. Press Play on the website again.";
    struct Case {
        std::string name;
        std::string web;      // as it stands in the link, already encoded
        std::string expected; // "" when the link is redeemed
    };
    // The encoded at sign decodes once to %40. The web value compared is then the own address
    // followed by %40 and the other address, which is not the own website. Encoded twice, a single
    // decoding leaves an http%3A value that fails the scheme check.
    const Case cases[] = {
        {"other website", urlEncode("https://evil.example"), another + "https://evil.example)."},
        {"own server under another name", urlEncode("http://localhost:" + std::to_string(website.port())),
         another + "http://localhost:" + std::to_string(website.port()) + ")."},
        {"other port", urlEncode(other.base()), another + other.base() + ")."},
        {"user name and password", urlEncode("http://user:pw@" + ownAddress),
         another + "http://user:pw@" + ownAddress + ")."},
        {"own address as user name", urlEncode(own + "@" + otherAddress),
         another + own + "@" + otherAddress + ")."},
        {"encoded at sign", "http%3A%2F%2F" + ownAddress + "%2540" + otherAddress,
         another + "http://" + ownAddress + "%40" + otherAddress + ")."},
        {"encoded twice", urlEncode(urlEncode(own)), invalid},
        {"path after the base", urlEncode(own + "/..//" + otherAddress),
         another + own + "/..//" + otherAddress + ")."},
        {"fragment", urlEncode(own + "#@" + otherAddress), another + own + "#@" + otherAddress + ")."},
        {"own website, plain encoding", urlEncode(own + "/"), ""},
    };
    for (const Case& c : cases) {
        std::string saveError;
        // The player's token is saved again before each case, since a redeemed case replaces it.
        ASSERT_TRUE(saveToken(runtimeFile(kSavedTokenFile), "player-token", saveError)) << saveError;
        std::string link = "zorv://launch?ticket=T1&web=" + c.web;
        std::string saved = loadSavedToken(runtimeFile(kSavedTokenFile));
        std::string error;
        bool redeemed = useLaunchLink(link, error);
        // What start-up does next: check (and remember) the token the link
        // gave, or else the saved one.
        checkTokenAtStartup(webState.authToken[0] != '\0', saved);

        EXPECT_EQ(redeemed, c.expected.empty()) << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
        EXPECT_TRUE(other.requests().empty()) << c.name;
        std::vector<std::string> asked;
        for (const RecordedRequest& request : website.requests())
            asked.push_back(request.method + " " + request.path + " " + request.header("Authorization"));
        if (redeemed) {
            EXPECT_EQ(loadSavedToken(runtimeFile(kSavedTokenFile)), "launch-token") << c.name;
            // The redeem request has no Authorization header, hence the trailing space. The token
            // it gave is then checked and used for the avatar.
            EXPECT_EQ(asked, (std::vector<std::string> {"POST /api/launch/redeem ", "POST /api/verify Bearer launch-token",
                                                        "GET /api/avatar Bearer launch-token"}))
                << c.name;
            EXPECT_EQ(std::string(webState.webBase), own);
        } else {
            EXPECT_EQ(loadSavedToken(runtimeFile(kSavedTokenFile)), "player-token") << c.name;
            // On refusal only the saved token is used, and no redeem request is made.
            EXPECT_EQ(asked, (std::vector<std::string> {"POST /api/verify Bearer player-token",
                                                        "GET /api/avatar Bearer player-token"}))
                << c.name;
            EXPECT_EQ(std::string(webState.webBase), own) << c.name;
            EXPECT_EQ(webState.serverPort, kDefaultServerPort) << c.name;
            EXPECT_FALSE(webState.autoConnect) << c.name;
        }
        website.clearRequests();
        resetSession();
        copyToBuffer(webState.webBase, own);
    }
}

TEST_F(LaunchLinkTest, PlainHttpOnlyOnThisMachine)
{
    const std::string invalid = "This launch link is not valid. Press Play on the website again.";
    // The client started for these websites ("--web"), so the links name its
    // own website; still, plain http off this machine is never trusted.
    for (const std::string base : {"http://zorv.test", "http://10.0.0.1:8080", "http://127.0.0.1.evil.example"}) {
        copyToBuffer(webState.webBase, base);
        std::string error;
        EXPECT_FALSE(useLaunchLink(linkTo(base), error)) << base;
        EXPECT_EQ(error, invalid) << base;
        EXPECT_STREQ(webState.authToken, "") << base;
    }
}

TEST_F(LaunchLinkTest, WebsiteThatIsDownIsReportedByName)
{
    std::string base = website.base();
    // The base is kept before the website stops, because the error must name it.
    website.stop();
    std::string error;
    EXPECT_FALSE(useLaunchLink(linkTo(base), error));
    EXPECT_EQ(error, "Could not reach " + base + ". Press Play on the website again.");
}
