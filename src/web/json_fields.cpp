/*
 * Builds and reads small pieces of JSON by plain text search: jsonEscape readies text to sit
 * between quotes, and each field reader finds the first quoted occurrence of a key and takes the
 * text right after it. A missing or malformed member gives an empty string or false, never an
 * exception.
 */
#include "web/json_fields.h"

#include <cmath>
#include <stdexcept>

namespace {

std::string quoted(const std::string& key)
{
    return "\"" + key + "\"";
}

}

std::string jsonEscape(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The range test uses the unsigned byte, because with a signed char every UTF-8 byte from
        // 0x80 up would be negative and fall under 0x20.
        unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string jsonStringField(const std::string& json, const std::string& key)
{
    size_t at = json.find(quoted(key));
    if (at == std::string::npos)
        return {};
    size_t colon = json.find(':', at);
    if (colon == std::string::npos)
        return {};
    size_t open = json.find('"', colon);
    if (open == std::string::npos)
        return {};
    size_t close = json.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    return json.substr(open + 1, close - open - 1);
}

std::string jsonNumberField(const std::string& json, const std::string& key)
{
    std::string pattern = quoted(key) + ":";
    size_t at = json.find(pattern);
    if (at == std::string::npos)
        return {};
    size_t start = at + pattern.size();
    // The number ends at the first byte that is not a digit or '-', so "port":7777} gives "7777"
    // and a value of 12.5 gives "12". A value running to the end of the text is taken whole.
    size_t end = json.find_first_not_of("0123456789-", start);
    return json.substr(start, (end == std::string::npos ? json.size() : end) - start);
}

bool jsonVec3Field(const std::string& json, const std::string& key, float out[3])
{
    std::string pattern = quoted(key) + ":[";
    size_t at = json.find(pattern);
    if (at == std::string::npos)
        return false;
    size_t start = at + pattern.size();
    size_t end = json.find(']', start);
    std::string array = json.substr(start, end == std::string::npos ? std::string::npos : end - start);

    size_t first = array.find(',');
    size_t second = first == std::string::npos ? std::string::npos : array.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    // Example: [0.2,0.4,1] splits into "0.2", "0.4" and "1"; the third piece is everything after
    // the second comma.
    const std::string pieces[3] = {array.substr(0, first), array.substr(first + 1, second - first - 1),
                                   array.substr(second + 1)};
    for (int i = 0; i < 3; ++i) {
        float value = 0.0f;
        try {
            // std::stof throws invalid_argument or out_of_range, and both are caught as
            // logic_error.
            value = std::stof(pieces[i]);
        } catch (const std::logic_error&) {
            return false;
        }
        // stof also reads "nan" and "inf"; colours and the avatar file hold
        // finite numbers only, so those fail like any other bad piece.
        if (!std::isfinite(value))
            return false;
        out[i] = value;
    }
    return true;
}

bool answerSucceeded(const std::string& json)
{
    // A blank after the colon, as in "success": true, does not count.
    return json.find("\"success\":true") != std::string::npos;
}
