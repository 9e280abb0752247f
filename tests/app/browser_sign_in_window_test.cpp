// A browser sign-in finished in the middle of a game, against a website that
// takes the connection and never answers: in a real window the game goes on
// running and drawing while the website is asked, and a close request ends
// the wait at once.

#include "browser_connection.h"
#include "game_window_fixture.h"
#include "platform/close_request.h"
#include "platform/text_fields.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "support/window_keys.h"
#include "ui/interface_state.h"
#include "web/browser_sign_in.h"
#include "web/web_state.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A website on loopback that accepts connections (the system does, into the
// backlog) and never reads or answers a byte.
class SilentWebsite {
public:
    SilentWebsite()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(socket_, 16) == 0
            && ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentWebsite() { ::close(socket_); }
    SilentWebsite(const SilentWebsite&) = delete;
    SilentWebsite& operator=(const SilentWebsite&) = delete;

    bool listening() const { return port_ != 0; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int socket_ = -1;
    int port_ = 0;
};

class BrowserSignInGameTest : public GameWindowTest {
protected:
    const char* windowTitle() const override { return "browser sign-in in a game"; }
    // Where the frame loop polls the listener, after the frame has begun.
    void afterHud() override { pollBrowserSignIn(); }

    void TearDown() override
    {
        // A check still waiting on the website gives up on a close request,
        // so resetting the session never waits for it.
        requestClose();
        webState.signInServer.stop();
        GameWindowTest::TearDown();
        clearCloseRequest();
    }

    // The browser comes back to the listener with a token for the website
    // to check; false when the check never started.
    bool browserBringsBackAToken()
    {
        std::string url, error;
        EXPECT_TRUE(startBrowserSignIn(url, error)) << error;
        BrowserConnection browser(webState.signInServer.port);
        browser.send(authLine("state=" + webState.signInServer.expectedState + "&token=browser-token&username=bee"));
        for (int i = 0; i < 500 && !sessionState.browserTokenCheck.answers.valid(); ++i)
            frame();
        return sessionState.browserTokenCheck.answers.valid();
    }
};

}

TEST_F(BrowserSignInGameTest, TheGameGoesOnWhileTheWebsiteChecksTheTokenAndACloseEndsTheCheck)
{
    SilentWebsite website;
    ASSERT_TRUE(website.listening());
    copyToBuffer(webState.webBase, website.base());
    ASSERT_TRUE(browserBringsBackAToken());
    EXPECT_TRUE(signInUnderWay());

    // Over a second and a half the frames keep coming (a frame held by the
    // website would take 30 s), the connection is read and Escape opens the
    // menu, while the website stays silent.
    ASSERT_TRUE(server.send(testserver::chat(2, "Bot", "still here")));
    int frames = 0;
    for (Clock::time_point until = Clock::now() + 1500ms; Clock::now() < until; ++frames) {
        if (frames == 5)
            tapWindowKey(window->handle, GLFW_KEY_ESCAPE);
        frame();
    }
    EXPECT_GE(frames, 10);
    EXPECT_TRUE(chatHas("still here"));
    EXPECT_TRUE(interfaceState.pauseMenuOpen);
    EXPECT_TRUE(signInUnderWay());
    EXPECT_EQ(sessionState.appState, AppState::InGame);

    // A close request (the window's close button, SIGTERM) ends the wait at
    // once, and the token is not taken unchecked.
    requestClose();
    Clock::time_point asked = Clock::now();
    while (signInUnderWay() && Clock::now() - asked < 10s)
        frame();
    EXPECT_FALSE(signInUnderWay());
    EXPECT_LT(Clock::now() - asked, 2s);
    EXPECT_STREQ(webState.authToken, "");
    EXPECT_EQ(sessionState.appState, AppState::InGame);
    EXPECT_TRUE(gameConnectionUp());
}
