#include "web/http_client.h"
#include "web/session_values.h"

#include "web_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using HttpClientTest = WebsiteTest;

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

TEST_F(HttpClientTest, PostSendsBodyAsItIsWithBearer)
{
    answer("POST", "/api/verify", R"({"success":true})");
    // Longer than the size at which some clients wait for "100 Continue".
    std::string body = R"({"reason":")" + std::string(3000, 'x') + "\"}";
    EXPECT_EQ(httpPostJson(website.base() + "/api/verify", body, "tok\xC3\xA9n"), R"({"success":true})");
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
    EXPECT_EQ(httpGet(website.base() + "/downloads/ZORV-Setup.exe?v=1.2", ""), "installer-bytes");
    EXPECT_EQ(website.requests().back().target, "/downloads/ZORV-Setup.exe?v=1.2");

    // Error pages come back like any other body.
    answer("GET", "/api/avatar", "<html>Server Error</html>", 500);
    EXPECT_EQ(httpGet(website.base() + "/api/avatar", "t"), "<html>Server Error</html>");
    EXPECT_EQ(httpGet(website.base() + "/nowhere", ""), "<html><body><h1>404 Not Found</h1></body></html>");
}

TEST_F(HttpClientTest, EmptySlowAndDroppedAnswers)
{
    answer("GET", "/empty", "");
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

TEST(HttpClient, UnusableAddressesGiveEmptyAnswers)
{
    // A loopback port that nothing listens on: bind one, then close it.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    std::string closedPort = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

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
    EXPECT_EQ(httpGet(website.base() + "/api/avatar", "abc\r\nX-Injected: 1"), "");
    EXPECT_EQ(httpPostJson(website.base() + "/api/avatar", "{}", "abc\nX: 1"), "");
    EXPECT_TRUE(website.requests().empty());
}

TEST(WebBase, EmptyBufferIsRefilledWithTheDefault)
{
    copyToBuffer(webBase, "");
    EXPECT_EQ(getWebBase(), defaultWebBase);
    EXPECT_STREQ(webBase, defaultWebBase);
    copyToBuffer(webBase, "http://127.0.0.1:1/");
    EXPECT_EQ(getWebBase(), "http://127.0.0.1:1/");
    copyToBuffer(webBase, defaultWebBase);
}

TEST_F(HttpClientTest, TlsExactlyForHttps)
{
    answer("GET", "/api/client/version", R"({"version":"1"})");
    std::string address = "127.0.0.1:" + std::to_string(website.port()) + "/api/client/version";
    EXPECT_EQ(httpGet("https://" + address, ""), "");
    EXPECT_EQ(website.tlsHandshakes(), 1);
    EXPECT_EQ(httpGet("HTTP://" + address, ""), R"({"version":"1"})");
    EXPECT_EQ(website.tlsHandshakes(), 1);
}
