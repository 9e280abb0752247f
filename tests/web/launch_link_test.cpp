#include "session/client_state.h"
#include "web/launch_link.h"
#include "web/session_values.h"
#include "web/url_text.h"

#include "web_test_support.h"

namespace {

class LaunchLinkTest : public SessionTest {
protected:
    // Both values are URL-encoded so tests can use quotes, spaces and slashes. The default ticket
    // lets tests that only vary the website leave it out.
    std::string linkTo(const std::string& web, const std::string& ticket = "T1") const
    {
        return "zorv://launch?ticket=" + urlEncode(ticket) + "&web=" + urlEncode(web);
    }

    // The values any refused redemption must leave behind, proving no part of an answer was
    // applied.
    void expectSessionUntouched() const
    {
        EXPECT_STREQ(authToken, "");
        EXPECT_STREQ(serverHost, kDefaultServerHost);
        EXPECT_EQ(serverPort, kDefaultServerPort);
        EXPECT_STREQ(webBase, defaultWebBase);
        EXPECT_EQ(gameId, 0);
        EXPECT_FALSE(autoConnect);
        EXPECT_EQ(appState, SignIn);
    }
};

}

TEST_F(LaunchLinkTest, RedeemedTicketFillsTheSession)
{
    answer("POST", "/api/launch/redeem", R"({"token":"launch-token","host":"10.1.2.3","port":4321,"gameId":17})");
    std::string error;
    // The trailing slashes are dropped when the website is stored. The ticket, with its quote and
    // space, arrives URL-decoded and then JSON-escaped in the request body.
    ASSERT_TRUE(redeemLaunchLink(linkTo(website.base() + "//", "a\"b c"), error)) << error;

    auto requests = website.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/launch/redeem");
    EXPECT_EQ(requests[0].body, R"({"ticket":"a\"b c"})");
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));

    EXPECT_EQ(std::string(webBase), website.base());
    EXPECT_STREQ(authToken, "launch-token");
    EXPECT_STREQ(serverHost, "10.1.2.3");
    EXPECT_EQ(serverPort, 4321);
    EXPECT_EQ(gameId, 17);
    EXPECT_TRUE(autoConnect);
    EXPECT_EQ(appState, PlayMenu);
}

TEST_F(LaunchLinkTest, GameIdBelowOneBecomesNone)
{
    // A negative game id is stored as 0, while the lowest port, 1, is accepted.
    answer("POST", "/api/launch/redeem", R"({"token":"t","host":"h","port":1,"gameId":-3})");
    std::string error;
    ASSERT_TRUE(redeemLaunchLink(linkTo(website.base()), error));
    EXPECT_EQ(gameId, 0);
    EXPECT_EQ(serverPort, 1);
}

TEST_F(LaunchLinkTest, InvalidLinksAreRefusedWithoutARequest)
{
    const std::string invalid = "This launch link is not valid. Press Play on the website again.";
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
        EXPECT_FALSE(redeemLaunchLink(link, error)) << link;
        EXPECT_EQ(error, invalid) << link;
    }
    EXPECT_TRUE(website.requests().empty());
    expectSessionUntouched();
}

TEST_F(LaunchLinkTest, ConfiguredWebsiteMustMatchExactly)
{
    // With a website configured, the link's website must equal it once trailing slashes are
    // dropped. Any other port or scheme is refused by name.
    configWeb = website.base();
    std::string other = "http://127.0.0.1:" + std::to_string(website.port() + 1);
    std::string upper = "HTTP" + website.base().substr(4);
    for (const std::string& web : {other, std::string("https") + website.base().substr(4), upper}) {
        std::string error;
        EXPECT_FALSE(redeemLaunchLink(linkTo(web), error));
        if (web != upper) { // that one already fails the scheme check
            EXPECT_EQ(error, "This link is for another website (" + web + ").");
        }
    }
    EXPECT_TRUE(website.requests().empty());

    // An answer with no gameId still redeems.
    answer("POST", "/api/launch/redeem", R"({"token":"t","host":"h","port":80})");
    std::string error;
    EXPECT_TRUE(redeemLaunchLink(linkTo(website.base() + "/"), error)) << error;
}

TEST_F(LaunchLinkTest, UnusableAnswers)
{
    const std::string unreachable = "Could not reach " + website.base() + ". Press Play on the website again.";
    struct Case {
        std::string answer;
        std::string error;
    };
    // The error field is shown only when the answer lacks a usable token, host or port; a complete
    // answer redeems despite it. Unusable cases include a quoted port, 0 and 70000. Answers
    // without an error field, non-JSON included, fall back to the unreachable message.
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
        bool redeemed = redeemLaunchLink(linkTo(website.base()), error);
        EXPECT_EQ(redeemed, c.error.empty()) << c.answer;
        if (!redeemed) {
            EXPECT_EQ(error, c.error) << c.answer;
            expectSessionUntouched();
        }
        // The second case succeeds and fills the session, so the session is reset before later
        // cases check for defaults.
        resetSession();
    }
}

TEST_F(LaunchLinkTest, WebsiteThatIsDownIsReportedByName)
{
    std::string base = website.base();
    // Stopping the fake website makes the request fail to connect, and the message names the
    // website from the link.
    website.stop();
    std::string error;
    EXPECT_FALSE(redeemLaunchLink(linkTo(base), error));
    EXPECT_EQ(error, "Could not reach " + base + ". Press Play on the website again.");
}
