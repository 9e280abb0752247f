/*
 * Checks the JSON helpers against tables of inputs and expected results. The helpers escape text
 * for a JSON string, and pull a string, number, three-number array or success flag out of an
 * answer by plain text search instead of parsing. The tables fix exact spacing and matching rules,
 * including odd ones such as a key's text matching inside a value.
 */
#include "web/json_fields.h"

#include <gtest/gtest.h>

TEST(JsonEscape, ControlBytesQuotesAndUtf8)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\"b\\c", "a\\\"b\\\\c"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {std::string("\x01\x1f\x00", 3), "\\u0001\\u001f\\u0000"},
        {"\x7f \xC3\xA9/", "\x7f \xC3\xA9/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonEscape(c.in), c.out) << c.in;
}

TEST(JsonStringField, PlainTextSearch)
{
    struct Case {
        const char* json;
        const char* key;
        const char* value;
    };
    // The first closing quote ends the value even when it is escaped, so a\"b yields a followed by
    // a backslash. Every failure, from a missing key to unterminated text, returns an empty
    // string, just as a present empty value does.
    const Case cases[] = {
        {R"({"token":"T","error":""})", "token", "T"},
        {R"({"token" : "T"})", "token", "T"},
        {R"({"name":"a\"b"})", "name", "a\\"},          // escapes are not decoded
        {R"({"a":"token","b":"c"})", "token", "c"},     // the key's text in a value matches
        {R"({"port":7777,"host":"h"})", "port", "host"}, // next quoted text after the colon
        {R"({"error":""})", "error", ""},
        {R"({"other":"x"})", "token", ""},
        {R"({"token":"unterminated)", "token", ""},
        {R"({"token")", "token", ""},
        {R"({"token":)", "token", ""},
        {"", "token", ""},
        {R"({"username":"Ng\u01b0\u1eddi"})", "username", "Ng\\u01b0\\u1eddi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonStringField(c.json, c.key), c.value) << c.json;
}

TEST(JsonNumberField, DigitsRightAfterTheColon)
{
    struct Case {
        const char* json;
        const char* value;
    };
    // Only characters directly after the colon count, so a space or an opening quote gives an
    // empty string. Digits and minus signs are copied without checking their order, and any other
    // character, such as the dot in 1.5, ends the value.
    const Case cases[] = {
        {R"({"port":7777})", "7777"},
        {R"({"port": 7777})", ""},
        {R"({"port":"7777"})", ""},
        {R"({"port":-12,"x":1})", "-12"},
        {R"({"port":1.5})", "1"},
        {R"({"port":1-2-})", "1-2-"},
        {R"({"port":})", ""},
        {R"({"port":123)", "123"},
        {R"({"other":1})", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonNumberField(c.json, "port"), c.value) << c.json;
}

TEST(JsonVec3Field, ArraysOfThreeNumbers)
{
    struct Case {
        const char* json;
        bool result;
        float out[3];
    };
    // The bracket must follow the colon directly, spaces may surround items, and items past the
    // third are ignored. Each number must fit a float and be finite, so 1e99, and nan or inf in
    // any spelling, are refused.
    const Case cases[] = {
        {R"({"headColor":[0.5,0.25,1]})", true, {0.5f, 0.25f, 1.0f}},
        {R"({"headColor":[ 0.5 , 0.25 , 1 ]})", true, {0.5f, 0.25f, 1.0f}},
        {R"({"headColor":[0.5,x,1]})", false, {0.5f, 9.0f, 9.0f}},
        {R"({"headColor":[1,2]})", false, {9.0f, 9.0f, 9.0f}},
        {R"({"headColor":[1,2,3,4]})", true, {1.0f, 2.0f, 3.0f}},
        {R"({"headColor": [1,2,3]})", false, {9.0f, 9.0f, 9.0f}},
        {R"({"headColor":[1,2,1e99]})", false, {1.0f, 2.0f, 9.0f}},
        {R"({"headColor":[1,nan,3]})", false, {1.0f, 9.0f, 9.0f}},
        {R"({"headColor":[inf,2,3]})", false, {9.0f, 9.0f, 9.0f}},
        {R"({"headColor":[1,2,-INFINITY]})", false, {1.0f, 2.0f, 9.0f}},
        {R"({"headColor":[1,2,NaN(1)]})", false, {1.0f, 2.0f, 9.0f}},
        {R"({"headColor":[1,2,)", false, {1.0f, 2.0f, 9.0f}},
        {R"({"headColor":"red"})", false, {9.0f, 9.0f, 9.0f}},
        // Not finite: refused like any other bad number.
        {R"({"headColor":[nan,1,1]})", false, {9.0f, 9.0f, 9.0f}},
        {R"({"headColor":[1,inf,1]})", false, {1.0f, 9.0f, 9.0f}},
        {R"({"headColor":[1,2,-infinity]})", false, {1.0f, 2.0f, 9.0f}},
        {R"({"headColor":[1,2,NAN(7)]})", false, {1.0f, 2.0f, 9.0f}},
        {"", false, {9.0f, 9.0f, 9.0f}},
    };
    for (const Case& c : cases) {
        // A 9 marks a slot left untouched. Numbers read before a refusal can stay written, as with
        // [1,2,1e99], while other failures write nothing.
        float out[3] = {9.0f, 9.0f, 9.0f};
        EXPECT_EQ(jsonVec3Field(c.json, "headColor", out), c.result) << c.json;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(out[i], c.out[i]) << c.json << " [" << i << "]";
    }
}

TEST(AnswerSucceeded, ExactTextOnly)
{
    // Only the exact text "success":true counts, wherever it sits in the answer.
    EXPECT_TRUE(answerSucceeded(R"({"success":true})"));
    EXPECT_TRUE(answerSucceeded(R"({"a":1,"success":true,"b":2})"));
    EXPECT_FALSE(answerSucceeded(R"({"success": true})"));
    EXPECT_FALSE(answerSucceeded(R"({"success":false})"));
    EXPECT_FALSE(answerSucceeded(""));
}
