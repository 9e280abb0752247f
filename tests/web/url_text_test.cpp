/*
 * Checks the query-string helpers. getQueryParam returns the decoded value of the first pair whose
 * decoded name matches exactly. urlDecode turns %XX and + into bytes and leaves malformed escapes
 * alone. urlEncode escapes every byte outside the unreserved set, so decoding gives the input
 * back.
 */
#include "web/url_text.h"

#include <gtest/gtest.h>

TEST(GetQueryParam, FirstDecodedMatchDecides)
{
    struct Case {
        const char* query;
        const char* name;
        const char* value;
    };
    // The name is decoded before comparing, so t%69cket matches, and the comparison is
    // case-sensitive. A bare name with no = yields an empty value, the value keeps everything
    // after the first =, and an empty name can match.
    const Case cases[] = {
        {"ticket=a%2Bb&web=x", "ticket", "a+b"},
        {"ticket=a%2Bb&web=x", "web", "x"},
        {"a&ticket", "ticket", ""},
        {"t%69cket=1", "ticket", "1"},
        {"ticket=1&ticket=2", "ticket", "1"},
        {"Ticket=1", "ticket", ""},
        {"&&ticket=x&", "ticket", "x"},
        {"ticket=a=b", "ticket", "a=b"},
        {"web=https%3A%2F%2Fzorv.test%2F", "web", "https://zorv.test/"},
        {"", "ticket", ""},
        {"=1", "", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getQueryParam(c.query, c.name), c.value) << c.query << " / " << c.name;
}

TEST(UrlDecode, PercentAndPlus)
{
    // The invalid escape %zz is copied through, while the + after it still becomes a space.
    EXPECT_EQ(urlDecode("%zz+%41"), "%zz A");
    EXPECT_EQ(urlDecode("50%"), "50%");
    EXPECT_EQ(urlDecode("%4"), "%4");
    EXPECT_EQ(urlDecode("%c3%A9"), "\xC3\xA9");
    EXPECT_EQ(urlDecode("%00"), std::string(1, '\0'));
}

TEST(UrlEncode, EverythingOutsideUnreserved)
{
    EXPECT_EQ(urlEncode("a b/\xC3\xA9"), "a%20b%2F%C3%A9");
    EXPECT_EQ(urlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(urlEncode("http://127.0.0.1:39170/auth?state=ab"), "http%3A%2F%2F127.0.0.1%3A39170%2Fauth%3Fstate%3Dab");
    // urlEncode must escape the +, or urlDecode would turn it into a space.
    EXPECT_EQ(urlDecode(urlEncode("x+y &z")), "x+y &z");
}
