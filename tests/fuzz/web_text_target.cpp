// Website answers and launch links: the JSON field readers, the URL and query
// helpers and launch-link reading, each held to its own promises (encoders
// round-trip, readers give back only what their format allows).
#include "fuzz_check.h"

#include "web/json_fields.h"
#include "web/launch_link.h"
#include "web/url_text.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Every member name the client reads from an answer.
const char* const kAnswerKeys[] = {
    "success", "token", "host", "port", "gameId", "error", "username", "relationship", "friendCount",
    "createdAt", "headColor", "torsoColor", "leftArmColor", "rightArmColor", "leftLegColor", "rightLegColor",
    "faceId", "accessories",
};

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// A JSON string's escapes undone, as a website's parser would.
std::string jsonUnescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        switch (c) {
        case 'b': out += '\b'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'f': out += '\f'; break;
        case 'r': out += '\r'; break;
        case 'u':
            FUZZ_CHECK(i + 4 < text.size() && text.compare(i + 1, 2, "00") == 0);
            out += char(std::stoi(text.substr(i + 3, 2), nullptr, 16));
            i += 4;
            break;
        default: out += c;
        }
    }
    return out;
}

void checkUrlText(const std::string& text)
{
    std::string encoded = urlEncode(text);
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%') {
            FUZZ_CHECK(i + 2 < encoded.size() && isHex(encoded[i + 1]) && isHex(encoded[i + 2]));
            i += 2;
        } else {
            FUZZ_CHECK(isUnreserved(encoded[i]));
        }
    }
    FUZZ_CHECK(urlDecode(encoded) == text);
    FUZZ_CHECK(urlDecode(text).size() <= text.size());

    // The first piece of a query decides, whatever follows it.
    FUZZ_CHECK(getQueryParam("x=" + encoded + "&" + text, "x") == text);
    getQueryParam(text, "ticket");
    getQueryParam(text, text);
}

void checkLaunchLink(const std::string& text)
{
    std::string ticket, web;
    if (readLaunchLink(text, ticket, web)) {
        FUZZ_CHECK(!ticket.empty());
        FUZZ_CHECK(web.rfind("http://", 0) == 0 || web.rfind("https://", 0) == 0);
        FUZZ_CHECK(web.back() != '/');
    }
    // A link the website built from this ticket gives the ticket back.
    std::string link = "zorv://launch?ticket=" + urlEncode(text) + "&web=" + urlEncode("https://play.test/");
    bool read = readLaunchLink(link, ticket, web);
    FUZZ_CHECK(read == !text.empty());
    if (read)
        FUZZ_CHECK(ticket == text && web == "https://play.test");
}

void checkJsonReaders(const std::string& json, const std::string& key)
{
    std::string text = jsonStringField(json, key);
    FUZZ_CHECK(text.find('"') == std::string::npos && json.find(text) != std::string::npos);
    std::string number = jsonNumberField(json, key);
    FUZZ_CHECK(number.find_first_not_of("0123456789-") == std::string::npos);
    // Colours go into the avatar and its file: only finite numbers are taken.
    float vec[3] = {0.5f, 0.5f, 0.5f};
    jsonVec3Field(json, key, vec);
    FUZZ_CHECK(std::isfinite(vec[0]) && std::isfinite(vec[1]) && std::isfinite(vec[2]));
}

void checkJsonEscape(const std::string& text)
{
    std::string escaped = jsonEscape(text);
    for (size_t i = 0; i < escaped.size(); ++i) {
        FUZZ_CHECK(static_cast<unsigned char>(escaped[i]) >= 0x20);
        if (escaped[i] == '\\')
            ++i;
        else
            FUZZ_CHECK(escaped[i] != '"');
    }
    FUZZ_CHECK(jsonUnescape(escaped) == text);
    // A request body member reads back as sent (escapes stay as they stand).
    if (text.find('"') == std::string::npos)
        FUZZ_CHECK(jsonStringField("{\"ticket\":\"" + escaped + "\"}", "ticket") == escaped);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkUrlText(text);
    checkLaunchLink(text);
    checkJsonEscape(text);
    for (const char* key : kAnswerKeys)
        checkJsonReaders(text, key);
    // A first line names a member of its own, read from the rest.
    size_t line = text.find('\n');
    if (line != std::string::npos)
        checkJsonReaders(text.substr(line + 1), text.substr(0, line));
    FUZZ_CHECK(answerSucceeded(text) == (text.find("\"success\":true") != std::string::npos));
    return 0;
}
