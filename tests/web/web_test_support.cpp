#include "web_test_support.h"

#include <cstdlib>

void WebsiteTest::SetUp()
{
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
}

void WebsiteTest::answer(const std::string& method, const std::string& path, const std::string& body, int status)
{
    WebAnswer canned;
    canned.body = body;
    canned.status = status;
    website.setAnswer(method, path, canned);
}
