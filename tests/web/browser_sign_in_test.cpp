/*
 * Drives the local sign-in listener from the browser's side over real loopback sockets, polling it
 * the way the frame loop does. Each test gets a SignInServer started in SetUp, and TearDown stops
 * it along with webState's listener. The helpers connect a BrowserConnection, send a request, poll
 * until the server decides, then read back the HTTP answer. The tests cover the login address and
 * its random state, a correct redirect that signs in and closes the listener, and refusals of
 * wrong paths, states and malformed lines. They also cover partial and oversized requests, idle
 * and surplus connections, and connections from another local user, which must be dropped without
 * being read.
 */
#include "web/browser_sign_in.h"
#include "web/saved_token.h"
#include "web/url_text.h"
#include "web/web_state.h"

#include "browser_connection.h"
#include "support/other_user.h"
#include "web_test_support.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class BrowserSignInTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        std::string url, error;
        // Every test begins with a listener already open; the website address here only feeds the
        // login URL.
        ASSERT_TRUE(server.start("http://127.0.0.1:1", "player", url, error)) << error;
    }
    void TearDown() override
    {
        server.stop();
        // webState's own listener is stopped too, so none survives into the next test.
        webState.signInServer.stop();
        SessionTest::TearDown();
    }

    // Polls the way the frame loop does until the listener has had time to
    // read what was sent.
    SignInPollResult pollRounds(int rounds = 20)
    {
        // Starting at KeepWaiting makes the loop poll at least once.
        SignInPollResult result = SignInPollResult::KeepWaiting;
        // The loop stops at the first result other than KeepWaiting, or after the given number of
        // rounds at about 2 ms each. The default of 20 allows roughly 40 ms for the bytes to
        // arrive.
        for (int i = 0; i < rounds && result == SignInPollResult::KeepWaiting; ++i) {
            result = server.poll(token, name, error);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result;
    }

    // Sends one request on a fresh connection, polls until the server decides, then returns
    // whatever the listener wrote before closing.
    std::string exchange(const std::string& request, SignInPollResult* result = nullptr)
    {
        BrowserConnection browser(server.port);
        EXPECT_TRUE(browser.connected());
        browser.send(request);
        SignInPollResult r = pollRounds();
        if (result)
            *result = r;
        // The answer is read only after polling, so the listener has had its chance to answer.
        return browser.answer();
    }

    SignInServer server;
    std::string token, name, error;
};

bool hasStatus(const std::string& answer, const std::string& statusLine)
{
    // rfind from position 0 matches only when the answer begins with this exact status line.
    return answer.rfind("HTTP/1.1 " + statusLine + "\r\n", 0) == 0;
}

}

TEST_F(BrowserSignInTest, StartBuildsTheWebsiteAddress)
{
    std::string url, startError;
    // The trailing slashes are dropped and the space in the client name is percent-encoded, as the
    // expected URL shows.
    ASSERT_TRUE(server.start("http://127.0.0.1:1//", "player one", url, startError));
    EXPECT_GE(server.port, kFirstSignInPort);
    EXPECT_LE(server.port, kLastSignInPort);
    // The state is 32 lowercase hex digits.
    ASSERT_EQ(server.expectedState.size(), 32u);
    EXPECT_EQ(server.expectedState.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The redirect target is the listener's own /auth path carrying the state, and it is
    // URL-encoded again as one query value.
    std::string redirect = "http://127.0.0.1:" + std::to_string(server.port) + "/auth?state=" + server.expectedState;
    EXPECT_EQ(url, "http://127.0.0.1:1/login?client=player%20one&redirect=" + urlEncode(redirect));

    std::string previous = server.expectedState;
    // Restarting draws a fresh state.
    ASSERT_TRUE(server.start("http://127.0.0.1:1", "player", url, startError));
    EXPECT_NE(server.expectedState, previous);
}

TEST_F(BrowserSignInTest, RightStateAndTokenSignIn)
{
    SignInPollResult result = SignInPollResult::NotListening;
    // %2B in the token decodes to a plus sign.
    std::string page = exchange(authLine("state=" + server.expectedState + "&token=T%2B1&username=U"), &result);
    EXPECT_EQ(result, SignInPollResult::SignedIn);
    EXPECT_EQ(token, "T+1");
    EXPECT_EQ(name, "U");
    EXPECT_TRUE(hasStatus(page, "200 OK")) << page;
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(page.find("Cache-Control: no-store\r\nConnection: close\r\n\r\n"), std::string::npos);
    std::string body = page.substr(page.find("\r\n\r\n") + 4);
    // Content-Length must equal the size of the body that follows the blank line.
    EXPECT_NE(page.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(body.rfind("<!doctype html><meta charset=\"utf-8\"><title>Signed in</title>", 0), 0u);
    EXPECT_NE(body.find("<h1>Signed in</h1><p>You can close this tab and return to the app.</p></div></body>"),
              std::string::npos);
    // The listener has stopped.
    EXPECT_EQ(server.listenSocket, kInvalidSocket);
    // After a successful sign-in the listener is closed, so later polls report NotListening.
    EXPECT_EQ(server.poll(token, name, error), SignInPollResult::NotListening);
}

// Another local user can read the state off the browser's command line and
// send their own token. Their connection is closed with the request unread
// (the kernel then resets it), nothing signs in, and the browser of our own
// user still gets through afterwards.
TEST_F(BrowserSignInTest, AnotherUsersConnectionIsClosedUnreadAndSignsNothingIn)
{
    // The test is skipped where no second local account can be used.
    if (std::string why = otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::string request = authLine("state=" + server.expectedState + "&token=theirs&username=them");
    // The test repeats with an IPv4 and an IPv6 socket; both must be refused.
    for (bool fromIpv6 : {false, true}) {
        // The pipe tells the parent that the child has sent its request before the parent starts
        // polling.
        int sent[2];
        ASSERT_EQ(::pipe(sent), 0);
        pid_t child = startAsOtherUser([&] {
            int socket = connectToLoopback(server.port, fromIpv6);
            if (socket < 0 || ::send(socket, request.data(), request.size(), MSG_NOSIGNAL)
                                  != static_cast<ssize_t>(request.size()))
                return 2;
            (void)!::write(sent[1], "s", 1);
            // The child waits up to 10 s for the listener to act on its connection.
            pollfd entry {socket, POLLIN, 0};
            if (::poll(&entry, 1, 10000) != 1)
                return 3; // neither answered nor closed
            char buffer[512];
            ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
            if (got > 0)
                return 1; // answered: the request was read
            // The child's exit code reports the outcome: 0 means reset without an answer, 1
            // answered, 2 could not send, 3 no reaction, and 4 closed normally or another error.
            return got < 0 && errno == ECONNRESET ? 0 : 4;
        });
        ::close(sent[1]);
        char byte = 0;
        // The parent's write end was closed first, so this read returns 0 instead of hanging if
        // the child exits without writing.
        ASSERT_EQ(::read(sent[0], &byte, 1), 1) << "the other user's request was not sent";
        ::close(sent[0]);
        SignInPollResult result = SignInPollResult::KeepWaiting;
        // Polling stops once the listener decides, keeps a client, or 50 rounds pass. A kept
        // client would mean the other user's connection was taken in.
        for (int round = 0; round < 50 && result == SignInPollResult::KeepWaiting && server.clients.empty(); ++round) {
            result = server.poll(token, name, error);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(waitForOtherUser(child), 0) << "0 reset unread, 1 answered, 4 closed after reading";
        EXPECT_EQ(result, SignInPollResult::KeepWaiting);
        EXPECT_TRUE(server.clients.empty());
        EXPECT_EQ(token, "");
    }

    // Our own browser still signs in after both refused attempts.
    SignInPollResult result = SignInPollResult::NotListening;
    std::string page = exchange(authLine("state=" + server.expectedState + "&token=ours&username=me"), &result);
    EXPECT_EQ(result, SignInPollResult::SignedIn);
    EXPECT_EQ(token, "ours");
    EXPECT_TRUE(hasStatus(page, "200 OK")) << page;
}

// Another user who sends their request and closes at once leaves an orphan
// behind, which the kernel shows as root's: a client run as root must not
// take it for its own user's browser.
TEST_F(BrowserSignInTest, AnotherUsersRequestSentAndClosedAtOnceSignsNothingIn)
{
    if (std::string why = otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::string request = authLine("state=" + server.expectedState + "&token=theirs&username=them");
    for (bool fromIpv6 : {false, true}) {
        SCOPED_TRACE(fromIpv6 ? "from an IPv6 socket" : "from an IPv4 socket");
        int sent[2];
        ASSERT_EQ(::pipe(sent), 0);
        // The child sends its request, records its local port and closes at once. That leaves the
        // request queued on a connection whose owner has gone.
        pid_t child = startAsOtherUser([&] {
            int socket = connectToLoopback(server.port, fromIpv6);
            if (socket < 0 || ::send(socket, request.data(), request.size(), MSG_NOSIGNAL)
                                  != static_cast<ssize_t>(request.size()))
                return 2;
            // The local port lets waitUntilOrphanShowsAsRoot find this very connection.
            int from = localPortOf(socket);
            ::close(socket);
            (void)!::write(sent[1], &from, sizeof(from));
            return 0;
        });
        ::close(sent[1]);
        // The child has exited before the parent reads, so the port is already in the pipe.
        ASSERT_EQ(waitForOtherUser(child), 0);
        int from = 0;
        ASSERT_EQ(::read(sent[0], &from, sizeof(from)), static_cast<ssize_t>(sizeof(from)));
        ::close(sent[0]);
        // The listener looks once the kernel shows the orphan as root's.
        ASSERT_TRUE(waitUntilOrphanShowsAsRoot(from, server.port));
        // Counting accepts stops the loop right after the listener takes the orphan.
        size_t looked = 0;
        SignInPollResult result = SignInPollResult::KeepWaiting;
        for (int round = 0; round < 50 && result == SignInPollResult::KeepWaiting && looked == 0; ++round) {
            result = server.poll(token, name, error);
            looked += server.acceptedInLastPoll;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The orphan is accepted exactly once, with no sign-in and no kept client.
        EXPECT_EQ(looked, 1u);
        EXPECT_EQ(result, SignInPollResult::KeepWaiting);
        EXPECT_TRUE(server.clients.empty());
        EXPECT_EQ(token, "");
    }
}

// Another user's flood of connections sent and closed at once: each poll
// takes only a few of them off the queue (so a frame stays short and a close
// request is seen), none is read, and this user's browser gets through
// once the queue has drained.
TEST_F(BrowserSignInTest, AnotherUsersFloodIsTakenAFewAPollAndTheBrowserGetsThrough)
{
    if (std::string why = otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    // 300 connections are far more than one poll takes, so draining needs many polls.
    constexpr int kFlood = 300;
    const std::string request = authLine("state=" + server.expectedState + "&token=theirs&username=them");
    pid_t child = startAsOtherUser([&] {
        for (int i = 0; i < kFlood; ++i) {
            // Odd-numbered connections use IPv6 and even-numbered ones IPv4.
            int socket = connectToLoopback(server.port, i % 2 == 1);
            if (socket < 0)
                return 2;
            (void)!::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
            ::close(socket);
        }
        return 0;
    });
    // The whole flood is queued before the first poll.
    ASSERT_EQ(waitForOtherUser(child), 0);

    EXPECT_EQ(server.poll(token, name, error), SignInPollResult::KeepWaiting);
    // The first poll accepts exactly the cap and leaves the rest queued.
    EXPECT_EQ(server.acceptedInLastPoll, kMaxSignInAcceptsPerPoll) << "the queue holds more";
    // The browser connects behind the flood, so it is reached only once the queue ahead of it
    // drains.
    BrowserConnection browser(server.port);
    ASSERT_TRUE(browser.connected());
    browser.send(authLine("state=" + server.expectedState + "&token=ours&username=me"));
    // The count starts at the cap to include the first poll's accepts.
    size_t looked = kMaxSignInAcceptsPerPoll;
    SignInPollResult result = SignInPollResult::KeepWaiting;
    // With 300 connections at the cap per poll, this allows enough rounds to drain the flood plus
    // 20 spare for the browser's request.
    const int rounds = kFlood / static_cast<int>(kMaxSignInAcceptsPerPoll) + 20;
    for (int round = 0; round < rounds && result == SignInPollResult::KeepWaiting; ++round) {
        result = server.poll(token, name, error);
        EXPECT_LE(server.acceptedInLastPoll, kMaxSignInAcceptsPerPoll);
        looked += server.acceptedInLastPoll;
        // Flood connections are dropped as they are taken, so at most the browser's connection is
        // held.
        EXPECT_LE(server.clients.size(), 1u) << "only the browser's connection is kept";
    }
    EXPECT_EQ(result, SignInPollResult::SignedIn);
    EXPECT_EQ(token, "ours");
    // Every flood connection and the browser are accepted once: 301 in all.
    EXPECT_EQ(looked, static_cast<size_t>(kFlood) + 1);
    EXPECT_TRUE(hasStatus(browser.answer(), "200 OK"));
}

TEST_F(BrowserSignInTest, OtherRequestsAreAnsweredAndListeningGoesOn)
{
    // The variants below differ from the real state only in their last character or their length.
    const std::string& state = server.expectedState;
    std::string shorter = state.substr(0, state.size() - 1);
    // Replaces the last character with a different one while keeping the length.
    std::string lastDiffers = shorter + (state.back() == 'a' ? 'b' : 'a');
    struct Case {
        std::string request;
        const char* status;
        const char* title;
    };
    // A wrong method and a trailing-slash path get 404. A missing, wrong-ended, one-short or
    // space-extended state gets 403. A request line with no version, no spaces, or no content at
    // all gets 400.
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
        SignInPollResult result = SignInPollResult::NotListening;
        std::string page = exchange(c.request, &result);
        // None of these ends the wait.
        EXPECT_EQ(result, SignInPollResult::KeepWaiting) << c.request;
        EXPECT_TRUE(hasStatus(page, c.status)) << c.request << page;
        EXPECT_NE(page.find(std::string("<title>") + c.title + "</title>"), std::string::npos) << page;
    }
    // No token is taken, and the listener keeps listening after all of them.
    EXPECT_EQ(token, "");
    EXPECT_NE(server.listenSocket, kInvalidSocket);
}

TEST_F(BrowserSignInTest, NoTokenFailsTheSignIn)
{
    SignInPollResult result = SignInPollResult::NotListening;
    std::string page = exchange(authLine("state=" + server.expectedState + "&username=U"), &result);
    // Unlike a wrong state, a right state without a token ends the sign-in with an error and
    // closes the listener.
    EXPECT_EQ(result, SignInPollResult::SignInFailed);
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
    // The request arrives in three pieces: 10 bytes, then everything but the last two bytes, then
    // the final \r\n that completes the head. Only the last piece signs in.
    browser.send(request.substr(0, 10));
    EXPECT_EQ(pollRounds(5), SignInPollResult::KeepWaiting);
    browser.send(request.substr(10, request.size() - 12));
    EXPECT_EQ(pollRounds(5), SignInPollResult::KeepWaiting);
    browser.send(request.substr(request.size() - 2));
    EXPECT_EQ(pollRounds(), SignInPollResult::SignedIn);
    EXPECT_TRUE(hasStatus(browser.answer(), "200 OK"));
}

TEST_F(BrowserSignInTest, OversizedHeadIsDroppedWithoutAnswer)
{
    BrowserConnection browser(server.port);
    ASSERT_TRUE(browser.connected());
    // This head is longer than kMaxSignInRequest and never reaches a blank line.
    browser.send("GET /auth?state=" + std::string(kMaxSignInRequest, 'x'));
    // Forty single polls give the listener time to read the bytes and drop the connection.
    for (int i = 0; i < 40; ++i)
        pollRounds(1);
    // The connection is dropped without any answer while the listener stays open.
    EXPECT_EQ(browser.answer(), "");
    EXPECT_TRUE(server.clients.empty());
    EXPECT_NE(server.listenSocket, kInvalidSocket);
}

// Any local program can connect to the listener; eight connections that
// never speak must not keep the browser's redirect out.
TEST_F(BrowserSignInTest, NewConnectionReplacesTheLongestSilentOne)
{
    // Every client slot is filled with connections that never send.
    std::vector<std::unique_ptr<BrowserConnection>> silent;
    for (size_t i = 0; i < kMaxSignInClients; ++i) {
        silent.push_back(std::make_unique<BrowserConnection>(server.port));
        ASSERT_TRUE(silent.back()->connected());
        // Spacing the connects keeps their ages apart, so one is clearly the longest silent.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(server.poll(token, name, error), SignInPollResult::KeepWaiting);
    }
    // All slots are now taken.
    ASSERT_EQ(server.clients.size(), kMaxSignInClients);

    BrowserConnection browser(server.port);
    ASSERT_TRUE(browser.connected());
    // One connection beyond the limit must still be served, so the listener has to make room for
    // it.
    browser.send(authLine("state=" + server.expectedState + "&token=T"));
    EXPECT_EQ(pollRounds(), SignInPollResult::SignedIn);
    EXPECT_EQ(token, "T");
    EXPECT_TRUE(hasStatus(browser.answer(), "200 OK"));
}

TEST_F(BrowserSignInTest, SilentConnectionsAreClosedAfterTheIdleLimit)
{
    // The idle limit is shortened so the test finishes in well under a second.
    server.idleLimit = std::chrono::milliseconds(200);
    BrowserConnection silent(server.port);
    BrowserConnection talking(server.port);
    ASSERT_TRUE(silent.connected() && talking.connected());
    EXPECT_EQ(pollRounds(5), SignInPollResult::KeepWaiting);
    // Both connections are taken in.
    EXPECT_EQ(server.clients.size(), 2u);

    // Bytes keep a connection alive; silence past the limit ends it unanswered.
    std::string request = authLine("state=" + server.expectedState + "&token=T");
    // Four single bytes at 100 ms intervals keep the talking connection from going 200 ms silent,
    // while the silent one passes the limit.
    for (size_t i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        talking.send(request.substr(i, 1));
        EXPECT_EQ(pollRounds(2), SignInPollResult::KeepWaiting);
    }
    // Only the talking connection remains.
    EXPECT_EQ(server.clients.size(), 1u);
    bool stillOpen = false;
    // The silent connection was closed with nothing written; stillOpen stays false because the
    // socket reported the close within 200 ms instead of timing out.
    EXPECT_EQ(silent.answer(&stillOpen, 200), "");
    EXPECT_FALSE(stillOpen);
    // The rest of the request completes the head and signs in.
    talking.send(request.substr(4));
    EXPECT_EQ(pollRounds(), SignInPollResult::SignedIn);
    EXPECT_TRUE(hasStatus(talking.answer(), "200 OK"));
}

TEST_F(BrowserSignInTest, RestartRefusesTheOldState)
{
    int oldPort = server.port;
    std::string oldState = server.expectedState;
    std::string url, startError;
    ASSERT_TRUE(server.start("http://127.0.0.1:1", "player", url, startError));
    // The listener closes its old port before choosing one, so it gets the same first free port
    // back.
    EXPECT_EQ(server.port, oldPort); // the old port was closed first
    SignInPollResult result = SignInPollResult::NotListening;
    std::string page = exchange(authLine("state=" + oldState + "&token=T"), &result);
    // The old state is refused with 403, but the wait goes on.
    EXPECT_EQ(result, SignInPollResult::KeepWaiting);
    EXPECT_TRUE(hasStatus(page, "403 Forbidden"));
}

TEST_F(BrowserSignInTest, AllPortsBusy)
{
    // Stopping the SetUp listener frees its port so every port in the range can be held here.
    server.stop();
    std::vector<SocketHandle> held;
    // Holding every sign-in port leaves start none to open.
    for (int port = kFirstSignInPort; port <= kLastSignInPort; ++port)
        held.push_back(listenOnLoopback(port));
    std::string url, startError;
    EXPECT_FALSE(server.start("http://127.0.0.1:1", "player", url, startError));
    // The error names the whole port range.
    EXPECT_EQ(startError, "Could not open a local sign-in port (39170-39189 are all in use).");
    EXPECT_EQ(server.listenSocket, kInvalidSocket);
    for (SocketHandle socket : held)
        closeSocket(socket);
}

TEST(RandomHex, LowerCaseDigitsTwoPerByte)
{
    std::string a = "unchanged", b;
    // A string that already holds text is replaced, not appended to.
    ASSERT_TRUE(randomHex(16, a));
    ASSERT_TRUE(randomHex(16, b));
    EXPECT_EQ(a.size(), 32u);
    // Two draws differ.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Zero bytes succeeds with an empty string.
    ASSERT_TRUE(randomHex(0, a));
    EXPECT_EQ(a, "");
}
