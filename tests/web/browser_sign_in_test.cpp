#include "session/chat.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "ui/interface_state.h"
#include "ui/menu_screens.h"
#include "web/browser_sign_in.h"
#include "web/saved_token.h"
#include "web/url_text.h"
#include "web/web_state.h"

#include "web_test_support.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A browser's side of one connection to the listener.
class BrowserConnection {
public:
    explicit BrowserConnection(int port)
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~BrowserConnection() { ::close(socket_); }

    bool connected() const { return connected_; }
    void send(const std::string& text) { ASSERT_EQ(::send(socket_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size())); }

    // Whatever the listener wrote before closing; "" when it closed silently.
    // Returns early with `stillOpen` when nothing came within the wait.
    std::string answer(bool* stillOpen = nullptr, int waitMs = 1000)
    {
        std::string data;
        char buffer[4096];
        for (;;) {
            pollfd entry {socket_, POLLIN, 0};
            if (::poll(&entry, 1, waitMs) <= 0) {
                if (stillOpen)
                    *stillOpen = true;
                return data;
            }
            ssize_t n = ::recv(socket_, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return data;
            data.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int socket_ = -1;
    bool connected_ = false;
};

class BrowserSignInTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        std::string url, error;
        ASSERT_TRUE(server.start("http://127.0.0.1:1", "player", url, error)) << error;
    }
    void TearDown() override
    {
        server.stop();
        webState.signInServer.stop();
        SessionTest::TearDown();
    }

    // Polls the way the frame loop does until the listener has had time to
    // read what was sent.
    int pollRounds(int rounds = 20)
    {
        int result = KeepWaiting;
        for (int i = 0; i < rounds && result == KeepWaiting; ++i) {
            result = server.poll(token, name, error);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result;
    }

    std::string exchange(const std::string& request, int* result = nullptr)
    {
        BrowserConnection browser(server.port);
        EXPECT_TRUE(browser.connected());
        browser.send(request);
        int r = pollRounds();
        if (result)
            *result = r;
        return browser.answer();
    }

    std::string authLine(const std::string& query) const { return "GET /auth?" + query + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

    SignInServer server;
    std::string token, name, error;
};

bool hasStatus(const std::string& answer, const std::string& statusLine)
{
    return answer.rfind("HTTP/1.1 " + statusLine + "\r\n", 0) == 0;
}

}

TEST_F(BrowserSignInTest, StartBuildsTheWebsiteAddress)
{
    std::string url, startError;
    ASSERT_TRUE(server.start("http://127.0.0.1:1//", "player one", url, startError));
    EXPECT_GE(server.port, kFirstSignInPort);
    EXPECT_LE(server.port, kLastSignInPort);
    ASSERT_EQ(server.expectedState.size(), 32u);
    EXPECT_EQ(server.expectedState.find_first_not_of("0123456789abcdef"), std::string::npos);
    std::string redirect = "http://127.0.0.1:" + std::to_string(server.port) + "/auth?state=" + server.expectedState;
    EXPECT_EQ(url, "http://127.0.0.1:1/login?client=player%20one&redirect=" + urlEncode(redirect));

    std::string previous = server.expectedState;
    ASSERT_TRUE(server.start("http://127.0.0.1:1", "player", url, startError));
    EXPECT_NE(server.expectedState, previous);
}

TEST_F(BrowserSignInTest, RightStateAndTokenSignIn)
{
    int result = 0;
    std::string page = exchange(authLine("state=" + server.expectedState + "&token=T%2B1&username=U"), &result);
    EXPECT_EQ(result, SignedIn);
    EXPECT_EQ(token, "T+1");
    EXPECT_EQ(name, "U");
    EXPECT_TRUE(hasStatus(page, "200 OK")) << page;
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(page.find("Cache-Control: no-store\r\nConnection: close\r\n\r\n"), std::string::npos);
    std::string body = page.substr(page.find("\r\n\r\n") + 4);
    EXPECT_NE(page.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(body.rfind("<!doctype html><meta charset=\"utf-8\"><title>Signed in</title>", 0), 0u);
    EXPECT_NE(body.find("<h1>Signed in</h1><p>You can close this tab and return to the app.</p></div></body>"),
              std::string::npos);
    // The listener has stopped.
    EXPECT_EQ(server.listenSocket, kInvalidSocket);
    EXPECT_EQ(server.poll(token, name, error), NotListening);
}

TEST_F(BrowserSignInTest, OtherRequestsAreAnsweredAndListeningGoesOn)
{
    const std::string& state = server.expectedState;
    std::string shorter = state.substr(0, state.size() - 1);
    std::string lastDiffers = shorter + (state.back() == 'a' ? 'b' : 'a');
    struct Case {
        std::string request;
        const char* status;
        const char* title;
    };
    const Case cases[] = {
        {"POST /auth?state=" + state + "&token=T HTTP/1.1\r\n\r\n", "404 Not Found", "Not found"},
        {"GET /auth/?state=" + state + "&token=T HTTP/1.1\r\n\r\n", "404 Not Found", "Not found"},
        {authLine("token=T"), "403 Forbidden", "Sign-in not accepted"},
        {authLine("state=" + lastDiffers + "&token=T"), "403 Forbidden", "Sign-in not accepted"},
        {authLine("state=" + shorter + "&token=T"), "403 Forbidden", "Sign-in not accepted"},
        {authLine("state=" + state + " x&token=T"), "403 Forbidden", "Sign-in not accepted"},
        {"GET /auth\r\n\r\n", "400 Bad Request", "Bad request"},
        {"GETNOSPACE\r\n\r\n", "400 Bad Request", "Bad request"},
        {"\r\n\r\n", "400 Bad Request", "Bad request"},
    };
    for (const Case& c : cases) {
        int result = 0;
        std::string page = exchange(c.request, &result);
        EXPECT_EQ(result, KeepWaiting) << c.request;
        EXPECT_TRUE(hasStatus(page, c.status)) << c.request << page;
        EXPECT_NE(page.find(std::string("<title>") + c.title + "</title>"), std::string::npos) << page;
    }
    EXPECT_EQ(token, "");
    EXPECT_NE(server.listenSocket, kInvalidSocket);
}

TEST_F(BrowserSignInTest, NoTokenFailsTheSignIn)
{
    int result = 0;
    std::string page = exchange(authLine("state=" + server.expectedState + "&username=U"), &result);
    EXPECT_EQ(result, SignInFailed);
    EXPECT_EQ(error, "The browser did not return a session.");
    EXPECT_TRUE(hasStatus(page, "400 Bad Request"));
    EXPECT_NE(page.find("<title>Sign-in failed</title>"), std::string::npos);
    EXPECT_EQ(server.listenSocket, kInvalidSocket);
}

TEST_F(BrowserSignInTest, RequestInPiecesIsAnsweredOnceTheHeadIsComplete)
{
    BrowserConnection browser(server.port);
    ASSERT_TRUE(browser.connected());
    std::string request = authLine("state=" + server.expectedState + "&token=T");
    browser.send(request.substr(0, 10));
    EXPECT_EQ(pollRounds(5), KeepWaiting);
    browser.send(request.substr(10, request.size() - 12));
    EXPECT_EQ(pollRounds(5), KeepWaiting);
    browser.send(request.substr(request.size() - 2));
    EXPECT_EQ(pollRounds(), SignedIn);
    EXPECT_TRUE(hasStatus(browser.answer(), "200 OK"));
}

TEST_F(BrowserSignInTest, OversizedHeadIsDroppedWithoutAnswer)
{
    BrowserConnection browser(server.port);
    ASSERT_TRUE(browser.connected());
    browser.send("GET /auth?state=" + std::string(kMaxSignInRequest, 'x'));
    for (int i = 0; i < 40; ++i)
        pollRounds(1);
    EXPECT_EQ(browser.answer(), "");
    EXPECT_TRUE(server.clients.empty());
    EXPECT_NE(server.listenSocket, kInvalidSocket);
}

// Any local program can connect to the listener; eight connections that
// never speak must not keep the browser's redirect out.
TEST_F(BrowserSignInTest, NewConnectionReplacesTheLongestSilentOne)
{
    std::vector<std::unique_ptr<BrowserConnection>> silent;
    for (size_t i = 0; i < kMaxSignInClients; ++i) {
        silent.push_back(std::make_unique<BrowserConnection>(server.port));
        ASSERT_TRUE(silent.back()->connected());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(server.poll(token, name, error), KeepWaiting);
    }
    ASSERT_EQ(server.clients.size(), kMaxSignInClients);

    BrowserConnection browser(server.port);
    ASSERT_TRUE(browser.connected());
    browser.send(authLine("state=" + server.expectedState + "&token=T"));
    EXPECT_EQ(pollRounds(), SignedIn);
    EXPECT_EQ(token, "T");
    EXPECT_TRUE(hasStatus(browser.answer(), "200 OK"));
}

TEST_F(BrowserSignInTest, SilentConnectionsAreClosedAfterTheIdleLimit)
{
    server.idleLimit = std::chrono::milliseconds(200);
    BrowserConnection silent(server.port);
    BrowserConnection talking(server.port);
    ASSERT_TRUE(silent.connected() && talking.connected());
    EXPECT_EQ(pollRounds(5), KeepWaiting);
    EXPECT_EQ(server.clients.size(), 2u);

    // Bytes keep a connection alive; silence past the limit ends it unanswered.
    std::string request = authLine("state=" + server.expectedState + "&token=T");
    for (size_t i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        talking.send(request.substr(i, 1));
        EXPECT_EQ(pollRounds(2), KeepWaiting);
    }
    EXPECT_EQ(server.clients.size(), 1u);
    bool stillOpen = false;
    EXPECT_EQ(silent.answer(&stillOpen, 200), "");
    EXPECT_FALSE(stillOpen);
    talking.send(request.substr(4));
    EXPECT_EQ(pollRounds(), SignedIn);
    EXPECT_TRUE(hasStatus(talking.answer(), "200 OK"));
}

TEST_F(BrowserSignInTest, RestartRefusesTheOldState)
{
    int oldPort = server.port;
    std::string oldState = server.expectedState;
    std::string url, startError;
    ASSERT_TRUE(server.start("http://127.0.0.1:1", "player", url, startError));
    EXPECT_EQ(server.port, oldPort); // the old port was closed first
    int result = 0;
    std::string page = exchange(authLine("state=" + oldState + "&token=T"), &result);
    EXPECT_EQ(result, KeepWaiting);
    EXPECT_TRUE(hasStatus(page, "403 Forbidden"));
}

TEST_F(BrowserSignInTest, AllPortsBusy)
{
    server.stop();
    std::vector<SocketHandle> held;
    for (int port = kFirstSignInPort; port <= kLastSignInPort; ++port)
        held.push_back(listenOnLoopback(port));
    std::string url, startError;
    EXPECT_FALSE(server.start("http://127.0.0.1:1", "player", url, startError));
    EXPECT_EQ(startError, "Could not open a local sign-in port (39170-39189 are all in use).");
    EXPECT_EQ(server.listenSocket, kInvalidSocket);
    for (SocketHandle socket : held)
        closeSocket(socket);
}

TEST_F(BrowserSignInTest, FrameStepCompletesTheSignIn)
{
    server.stop();
    website.setDefaultAnswers();
    copyToBuffer(webState.webBase, website.base());
    std::string url, startError;
    ASSERT_TRUE(startBrowserSignIn(url, startError)) << startError;
    EXPECT_EQ(url.rfind(website.base() + "/login?client=player&redirect=", 0), 0u) << url;

    interfaceState.errorShown = true;
    BrowserConnection browser(webState.signInServer.port);
    browser.send(authLine("state=" + webState.signInServer.expectedState + "&token=browser-token&username=bee"));
    for (int i = 0; i < 50 && sessionState.appState != PlayMenu; ++i) {
        pollBrowserSignIn();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(sessionState.appState, PlayMenu);
    EXPECT_FALSE(interfaceState.errorShown);
    EXPECT_STREQ(webState.authToken, "browser-token");
    EXPECT_STREQ(webState.username, "tester");
    EXPECT_EQ(loadSavedToken(tokenFile()), "browser-token");
    ASSERT_FALSE(sessionState.chatLog.empty());
    EXPECT_EQ(sessionState.chatLog.back().text, "Signed in as tester.");
}

TEST_F(BrowserSignInTest, FrameStepShowsFailures)
{
    server.stop();
    copyToBuffer(webState.webBase, website.base());
    answer("POST", "/api/verify", R"({"success":false})");
    struct Case {
        std::string query;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"&token=refused&username=bee", "The website login could not be verified."},
        {"&username=bee", "The browser did not return a session."},
    };
    for (const Case& c : cases) {
        std::string url, startError;
        ASSERT_TRUE(startBrowserSignIn(url, startError));
        interfaceState.errorShown = false;
        BrowserConnection browser(webState.signInServer.port);
        browser.send(authLine("state=" + webState.signInServer.expectedState + c.query));
        for (int i = 0; i < 50 && !interfaceState.errorShown; ++i) {
            pollBrowserSignIn();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(interfaceState.errorShown);
        EXPECT_STREQ(interfaceState.errorText, c.error);
        EXPECT_EQ(sessionState.appState, SignIn);
        EXPECT_STREQ(webState.authToken, "");
    }
}

TEST(RandomHex, LowerCaseDigitsTwoPerByte)
{
    std::string a = "unchanged", b;
    ASSERT_TRUE(randomHex(16, a));
    ASSERT_TRUE(randomHex(16, b));
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    ASSERT_TRUE(randomHex(0, a));
    EXPECT_EQ(a, "");
}
