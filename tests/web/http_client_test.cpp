/*
 * Tests the HTTP client against a local test website from the fixture, which records every request
 * it sees and serves the answers each test registers: canned bodies, delays, dropped connections,
 * dribbled or endless bodies, redirects and TLS. Each test checks both the string the client
 * returns and what the website recorded, so behaviour is pinned on the wire as well as at the
 * call. An empty string is the failure result throughout: refused addresses, limits hit, close
 * requests and rejected tokens all end there. The last tests call the redirect judge and the
 * address splitter directly, with no website.
 */
#include "platform/close_request.h"
#include "web/http_client.h"
#include "web/web_address.h"
#include "web/web_state.h"

#include "web_test_support.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using HttpClientTest = WebsiteTest;

// The loop asserts that four headers are absent, so any default header the client started adding
// would fail this test. Host must carry the website's port.
TEST_F(HttpClientTest, GetWithoutTokenAddsNoHeaders)
{
    answer("GET", "/api/client/version", R"({"version":"2.1"})");
    EXPECT_EQ(httpGet(website.base() + "/api/client/version", ""), R"({"version":"2.1"})");

    auto requests = website.requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/client/version");
    EXPECT_EQ(request.header("User-Agent"), "ZORV Client/1.0");
    EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(website.port()));
    for (const char* absent : {"Authorization", "Content-Type", "Accept", "Expect"})
        EXPECT_FALSE(request.hasHeader(absent)) << absent;
    EXPECT_EQ(request.body, "");
}

// With a 3000-byte body, the absent Expect header shows that the body goes out with the request
// rather than after a "100 Continue".
TEST_F(HttpClientTest, PostSendsBodyAsItIsWithBearer)
{
    answer("POST", "/api/verify", R"({"success":true})");
    // Longer than the size at which some clients wait for "100 Continue".
    std::string body = R"({"reason":")" + std::string(3000, 'x') + "\"}";
    // The token's non-ASCII bytes must reach the Bearer header unchanged.
    EXPECT_EQ(httpPostJson(website.base() + "/api/verify", body, "tok\xC3\xA9n"), R"({"success":true})");
    // An empty token drops Authorization entirely, but Content-Type is still set.
    EXPECT_EQ(httpPostJson(website.base() + "/api/verify", "{}", ""), R"({"success":true})");

    auto requests = website.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok\xC3\xA9n");
    EXPECT_FALSE(requests[0].hasHeader("Expect"));
    EXPECT_EQ(requests[1].body, "{}");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_FALSE(requests[1].hasHeader("Authorization"));
}

TEST_F(HttpClientTest, QueryAndStatusPassThrough)
{
    answer("GET", "/downloads/ZORV-Setup.exe", "installer-bytes");
    // The answer is registered without the query, yet the recorded target keeps "?v=1.2", so the
    // query is sent as given.
    EXPECT_EQ(httpGet(website.base() + "/downloads/ZORV-Setup.exe?v=1.2", ""), "installer-bytes");
    EXPECT_EQ(website.requests().back().target, "/downloads/ZORV-Setup.exe?v=1.2");

    // Error pages come back like any other body.
    answer("GET", "/api/avatar", "<html>Server Error</html>", 500);
    // A 500 body and the website's 404 page come back like success bodies, so callers cannot judge
    // success by this result alone.
    EXPECT_EQ(httpGet(website.base() + "/api/avatar", "t"), "<html>Server Error</html>");
    EXPECT_EQ(httpGet(website.base() + "/nowhere", ""), "<html><body><h1>404 Not Found</h1></body></html>");
}

TEST_F(HttpClientTest, EmptySlowAndDroppedAnswers)
{
    answer("GET", "/empty", "");
    // An empty body, a dropped connection and a failure all return "", which makes them
    // indistinguishable to the caller.
    EXPECT_EQ(httpGet(website.base() + "/empty", ""), "");

    WebAnswer slow;
    slow.body = R"({"success":true})";
    slow.delayMs = 300;
    website.setAnswer("POST", "/slow", slow);
    EXPECT_EQ(httpPostJson(website.base() + "/slow", "{}", ""), R"({"success":true})");

    WebAnswer dropped;
    dropped.dropConnection = true;
    website.setAnswer("GET", "/drop", dropped);
    EXPECT_EQ(httpGet(website.base() + "/drop", ""), "");
}

// The test website answers one connection at a time: a client that gave up
// on a slow answer and went must not hold the clients after it, as a start
// whose short version check queues behind a launch link's slow ticket.
TEST_F(HttpClientTest, AClientThatGaveUpDoesNotHoldTheWebsitesNextAnswer)
{
    WebAnswer slow;
    slow.body = "{}";
    slow.delayMs = 20000;
    website.setAnswer("POST", "/api/launch/redeem", slow);
    answer("GET", "/api/client/version", R"({"version":"2.0"})");
    HttpRequest impatient;
    impatient.url = website.base() + "/api/launch/redeem";
    impatient.post = true;
    // The 300 ms limit ends this request long before the 20000 ms delay, so it returns "".
    impatient.limits = {std::chrono::milliseconds(300), 4096};
    EXPECT_EQ(sendHttpRequest(impatient), "");

    HttpRequest next;
    next.url = website.base() + "/api/client/version";
    next.limits = {std::chrono::seconds(5), 4096};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sendHttpRequest(next), R"({"version":"2.0"})");
    // The request must finish within 3 s. That only holds if the first client closed its
    // connection, since the website serves one connection at a time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(HttpClient, UnusableAddressesGiveEmptyAnswers)
{
    // A loopback port that nothing listens on: bind one, then close it.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 lets the system pick a free loopback port. getsockname reads the port
    // back, and after close nothing listens on it.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    std::string closedPort = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // Each address fails differently: refused connection, no scheme, missing "//" scheme, ftp and
    // file schemes, and empty input. Both GET and POST must return "".
    const std::string urls[] = {closedPort + "/api/verify", "not a url", "127.0.0.1/api", "ftp://127.0.0.1/x",
                                "file:///etc/passwd", ""};
    for (const std::string& url : urls) {
        EXPECT_EQ(httpGet(url, ""), "") << url;
        EXPECT_EQ(httpPostJson(url, "{}", "t"), "") << url;
    }
}

TEST_F(HttpClientTest, TokenThatWouldAddHeadersIsNotSent)
{
    answer("GET", "/api/avatar", R"({"success":true})");
    // A token with CR/LF would add its own header line if sent as is.
    EXPECT_EQ(httpGet(website.base() + "/api/avatar", "abc\r\nX-Injected: 1"), "");
    EXPECT_EQ(httpPostJson(website.base() + "/api/avatar", "{}", "abc\nX: 1"), "");
    // The website recorded nothing, so the token is rejected before any connection is made.
    EXPECT_TRUE(website.requests().empty());
}

TEST(WebBase, EmptyBufferIsRefilledWithTheDefault)
{
    // getWebBase both returns the default for an empty buffer and writes it back into
    // webState.webBase.
    copyToBuffer(webState.webBase, "");
    EXPECT_EQ(getWebBase(), kDefaultWebBase);
    EXPECT_STREQ(webState.webBase, kDefaultWebBase);
    copyToBuffer(webState.webBase, "http://127.0.0.1:1/");
    EXPECT_EQ(getWebBase(), "http://127.0.0.1:1/");
    // webState is global, so the default is restored for later tests.
    copyToBuffer(webState.webBase, kDefaultWebBase);
}

TEST_F(HttpClientTest, TlsExactlyForHttps)
{
    answer("GET", "/api/client/version", R"({"version":"1"})");
    std::string address = "127.0.0.1:" + std::to_string(website.port()) + "/api/client/version";
    // The plain website fails the handshake, which gives "", yet the handshake count shows TLS was
    // attempted for https.
    EXPECT_EQ(httpGet("https://" + address, ""), "");
    EXPECT_EQ(website.tlsHandshakes(), 1);
    // The uppercase scheme is read as plain http, and the handshake count stays at 1.
    EXPECT_EQ(httpGet("HTTP://" + address, ""), R"({"version":"1"})");
    EXPECT_EQ(website.tlsHandshakes(), 1);
}

namespace {

// Registers a redirect answer for method and path, and returns the full address that triggers it.
std::string redirectTo(TestWebsite& site, const std::string& method, const std::string& path, int status,
                       const std::string& location)
{
    WebAnswer moved;
    moved.mode = AnswerMode::Redirect;
    moved.status = status;
    moved.location = location;
    site.setAnswer(method, path, moved);
    return site.base() + path;
}

// "METHOD path Authorization body" for every request a website saw.
std::vector<std::string> seen(const TestWebsite& site)
{
    // An absent Authorization header or an empty body leaves its field empty, which is why
    // expected lines such as "GET /old  " end in spaces.
    std::vector<std::string> lines;
    for (const RecordedRequest& request : site.requests())
        lines.push_back(request.method + " " + request.path + " " + request.header("Authorization") + " "
                        + request.body);
    return lines;
}

using Lines = std::vector<std::string>;

}

TEST_F(HttpClientTest, DribblingWebsiteEndsAtTheTotalLimit)
{
    WebAnswer dribble;
    dribble.mode = AnswerMode::Dribble;
    dribble.body = std::string(100, 'x');
    dribble.dribbleMs = 100;
    website.setAnswer("GET", "/api/avatar", dribble);

    HttpRequest request;
    request.url = website.base() + "/api/avatar";
    // The limit covers the whole exchange, not each read. The test expects the 100-byte dribble to
    // end here at about 1000 ms: at least 900 ms and under 3000 ms.
    request.limits.total = std::chrono::milliseconds(1000);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(sendHttpRequest(request), "");
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(3000));

    // The same answer, sent a little faster, fits in the limit whole.
    dribble.body = "{}";
    website.setAnswer("GET", "/api/avatar", dribble);
    EXPECT_EQ(sendHttpRequest(request), "{}");
}

TEST_F(HttpClientTest, AnswersPastTheCapAreDiscarded)
{
    const size_t cap = kApiRequestLimits.maxBodyBytes;
    // The cap is 1 MiB (1048576 bytes). A body of exactly that size returns whole, but one byte
    // more gives "" rather than a cut body.
    EXPECT_EQ(cap, size_t(1) << 20);
    answer("GET", "/exact", std::string(cap, 'a'));
    answer("GET", "/over", std::string(cap + 1, 'a'));
    EXPECT_EQ(httpGet(website.base() + "/exact", "").size(), cap);
    EXPECT_EQ(httpGet(website.base() + "/over", ""), "");

    // Without a length announced, the answer is cut off as it arrives.
    WebAnswer huge;
    huge.mode = AnswerMode::Huge;
    // The Huge answer streams 400 MiB with no length announced, so only counting received bytes
    // can stop it.
    huge.hugeBytes = size_t(400) << 20;
    website.setAnswer("POST", "/api/login", huge);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(httpPostJson(website.base() + "/api/login", "{}", ""), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Stopping the website first ends the stream, so lastStreamedBytes is final. Staying under 64
    // MiB shows the client stopped reading instead of draining.
    website.stop();
    EXPECT_LT(website.lastStreamedBytes(), size_t(64) << 20);
}

TEST_F(HttpClientTest, CloseRequestEndsAWaitingRequestAtOnce)
{
    WebAnswer dribble;
    dribble.mode = AnswerMode::Dribble;
    dribble.body = std::string(100, 'x');
    website.setAnswer("POST", "/api/verify", dribble);

    // requestClose fires 300 ms into the dribbled POST. The POST must return "" within 800 ms, not
    // at its own limit.
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        requestClose();
    });
    auto started = std::chrono::steady_clock::now();
    std::string body = httpPostJson(website.base() + "/api/verify", "{}", "t");
    auto took = std::chrono::steady_clock::now() - started;
    closer.join();
    EXPECT_EQ(body, "");
    EXPECT_LT(took, std::chrono::milliseconds(800));
    // Once closing, nothing more is asked.
    website.clearRequests();
    EXPECT_EQ(httpGet(website.base() + "/api/client/version", ""), "");
    // The close flag outlives the call, so it is cleared before later tests send requests.
    clearCloseRequest();
    EXPECT_TRUE(website.requests().empty());
}

TEST_F(HttpClientTest, WaitHookRunsOnlyOnItsOwnThread)
{
    WebAnswer slow;
    slow.body = "{}";
    slow.delayMs = 400;
    website.setAnswer("GET", "/slow", slow);
    // Static so that the captureless lambda can reach it. The lambda is reset to 0 because the
    // static storage survives between runs.
    static std::atomic<int> calls;
    calls = 0;
    setRequestWaitHook([] { ++calls; });
    std::thread other([&] { EXPECT_EQ(httpGet(website.base() + "/slow", ""), "{}"); });
    other.join();
    // A 400 ms request on another thread never runs the hook.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(httpGet(website.base() + "/slow", ""), "{}");
    // The same wait on the thread that set the hook runs it at least twice.
    EXPECT_GE(calls, 2);
    // The hook stays set until cleared, so it is removed for later tests.
    setRequestWaitHook(nullptr);
}

TEST_F(HttpClientTest, AddressesWithUserInfoAreRefused)
{
    answer("GET", "/api/avatar", R"({"success":true})");
    std::string address = "127.0.0.1:" + std::to_string(website.port()) + "/api/avatar";
    // Four userinfo forms, including an empty user and a ";opt" parameter, are refused before any
    // connection.
    for (const std::string& url : {"http://user:pw@" + address, "http://user@" + address, "http://:pw@" + address,
                                   "http://user;opt@" + address})
        EXPECT_EQ(httpGet(url, ""), "") << url;
    EXPECT_TRUE(website.requests().empty());

    // Nor does a redirect smuggle them in.
    std::string start = redirectTo(website, "GET", "/old", 302, "http://u:p@" + address);
    EXPECT_EQ(httpGet(start, ""), "");
    // The first request to /old is made, without token or body, but the redirect toward userinfo
    // is not followed.
    EXPECT_EQ(seen(website), Lines {"GET /old  "});
}

TEST_F(HttpClientTest, RedirectsWithinTheWebsiteKeepTokenAndMethod)
{
    answer("GET", "/api/avatar", R"({"success":true})");
    answer("POST", "/api/verify", R"({"success":true})");
    answer("GET", "/api/verify", "got");
    // A relative Location resolves against the website. The 301 GET stays a GET and keeps its
    // token.
    std::string get = redirectTo(website, "GET", "/old-avatar", 301, "/api/avatar");
    // A 307 POST to the same origin keeps its method, body and token.
    std::string keep = redirectTo(website, "POST", "/old-verify", 307, website.base() + "/api/verify");
    // A 303 turns the POST into a body-less GET to the target, still with the token.
    std::string seeOther = redirectTo(website, "POST", "/moved-verify", 303, "/api/verify");

    EXPECT_EQ(httpGet(get, "tok"), R"({"success":true})");
    EXPECT_EQ(httpPostJson(keep, R"({"a":1})", "tok"), R"({"success":true})");
    EXPECT_EQ(httpPostJson(seeOther, R"({"a":1})", "tok"), "got");
    EXPECT_EQ(seen(website), (Lines {"GET /old-avatar Bearer tok ", "GET /api/avatar Bearer tok ",
                                     R"(POST /old-verify Bearer tok {"a":1})", R"(POST /api/verify Bearer tok {"a":1})",
                                     R"(POST /moved-verify Bearer tok {"a":1})", "GET /api/verify Bearer tok "}));
}

TEST_F(HttpClientTest, RedirectsToAnotherOriginCarryNoTokenAndNoBody)
{
    TestWebsite other;
    std::string error;
    ASSERT_TRUE(other.start(0, error)) << error;
    other.setDefaultAnswers();

    // A GET may move to another website, but the token stays behind.
    std::string get = redirectTo(website, "GET", "/api/avatar", 302, other.base() + "/api/avatar");
    EXPECT_EQ(httpGet(get, "tok"),
              R"({"success":true,"headColor":[1,0.5,0.25],"torsoColor":[0,0,1],"faceId":"classic","accessories":""})");
    EXPECT_EQ(seen(other), Lines {"GET /api/avatar  "});

    // A POST (the sign-in carries the password) never leaves the origin,
    // whatever kind of redirect; nor does it go to another port.
    std::string password = R"({"username":"u","password":"secret"})";
    // For every redirect status, a POST to another origin returns "" and the other website records
    // nothing.
    for (int status : {301, 302, 303, 307, 308}) {
        other.clearRequests();
        std::string post = redirectTo(website, "POST", "/api/login", status, other.base() + "/api/login");
        EXPECT_EQ(httpPostJson(post, password, "tok"), "") << status;
        EXPECT_TRUE(other.requests().empty()) << status;
    }
    std::string otherHost = "http://localhost:" + std::to_string(website.port()) + "/api/login";
    answer("POST", "/api/login", R"({"token":"t"})");
    std::string renamed = redirectTo(website, "POST", "/login", 307, otherHost);
    website.clearRequests();
    EXPECT_EQ(httpPostJson(renamed, password, ""), "");
    // Only the original POST is recorded, and it is sent without Authorization because the token
    // is empty.
    EXPECT_EQ(seen(website), Lines {"POST /login  " + password});
}

TEST(RedirectRules, JudgedAgainstTheOriginAsked)
{
    WebOrigin https {"https", "zorv.com", 443};
    WebOrigin http {"http", "zorv.com", 80};
    WebOrigin otherHttps {"https", "other.example", 443};
    WebOrigin otherPort {"https", "zorv.com", 8443};
    struct Case {
        WebOrigin from, to;
        bool post;
        long status;
        bool follow, keepPost, withBearer;
    };
    // In this table, same-origin redirects keep the bearer, and a POST survives only 307 and 308.
    // Moving from http to https is followed but drops the bearer. Moving from https to http is
    // never followed. Another host or port lets a GET through without the bearer, while a POST
    // stops.
    const Case cases[] = {
        {https, https, false, 302, true, false, true},
        {https, https, true, 307, true, true, true},
        {https, https, true, 308, true, true, true},
        {https, https, true, 302, true, false, true},
        {https, https, true, 303, true, false, true},
        {https, http, false, 302, false, false, false},
        {https, http, true, 307, false, false, false},
        {http, https, false, 301, true, false, false},
        {https, otherHttps, false, 302, true, false, false},
        {https, otherHttps, true, 307, false, false, false},
        {https, otherHttps, true, 303, false, false, false},
        {https, otherPort, false, 302, true, false, false},
        {https, otherPort, true, 308, false, false, false},
    };
    for (const Case& c : cases) {
        RedirectRule rule = judgeRedirect(c.from, c.to, c.post, c.status);
        std::string label = c.from.scheme + "://" + c.from.host + " -> " + c.to.scheme + "://" + c.to.host + ":"
            + std::to_string(c.to.port) + (c.post ? " POST " : " GET ") + std::to_string(c.status);
        EXPECT_EQ(rule.follow, c.follow) << label;
        EXPECT_EQ(rule.post, c.keepPost) << label;
        EXPECT_EQ(rule.withBearer, c.withBearer) << label;
    }
}

TEST(WebAddress, SplitsOnlyPlainWebAddresses)
{
    struct Case {
        const char* url;
        bool ok;
        const char* scheme;
        const char* host;
        int port;
    };
    // Hosts are lowercased, and the default port follows the scheme (443 for https). An IPv6 host
    // keeps its brackets. Userinfo, other schemes, a missing scheme, port 99999 and empty input
    // all fail.
    const Case cases[] = {
        {"https://Zorv.COM/api", true, "https", "zorv.com", 443},
        {"HTTP://127.0.0.1:8080", true, "http", "127.0.0.1", 8080},
        {"http://[::1]:81/x?y#z", true, "http", "[::1]", 81},
        {"http://u:p@zorv.com", false, "", "", 0},
        {"http://u@zorv.com", false, "", "", 0},
        {"ftp://zorv.com", false, "", "", 0},
        {"zorv.com/api", false, "", "", 0},
        {"http://zorv.com:99999", false, "", "", 0},
        {"", false, "", "", 0},
    };
    for (const Case& c : cases) {
        WebOrigin origin;
        EXPECT_EQ(splitWebAddress(c.url, origin), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(origin.scheme, c.scheme) << c.url;
            EXPECT_EQ(origin.host, c.host) << c.url;
            EXPECT_EQ(origin.port, c.port) << c.url;
        }
    }
    // Any 127.x.y.z address, exact "localhost" and [::1] count as loopback.
    for (const char* host : {"localhost", "127.0.0.1", "127.255.0.9", "[::1]"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char* host : {"zorv.com", "10.0.0.1", "128.0.0.1", "127.0.0.1.evil.example", "localhost.evil", "[::2]"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

TEST(HttpClient, UntrustedCertificateSendsNothing)
{
    TestWebsite tls;
    std::string error;
    ASSERT_TRUE(tls.startTls(0, error)) << error;
    tls.setDefaultAnswers();
    EXPECT_EQ(httpPostJson(tls.base() + "/api/login", R"({"username":"u","password":"secret"})", "tok"), "");
    EXPECT_EQ(httpGet(tls.base() + "/api/avatar", "tok"), "");
    // Two handshakes happen but no request is recorded, so the password body never leaves the
    // client when the certificate is not trusted.
    EXPECT_EQ(tls.tlsHandshakes(), 2);
    EXPECT_TRUE(tls.requests().empty());
}
