/*
 * Reads and writes URL query text: getQueryParam splits a query at each '&' and decodes names and
 * values with urlDecode, which also reads '+' as a space.
 */
#include "web/url_text.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

}

std::string getQueryParam(const std::string& query, const std::string& name)
{
    size_t start = 0;
    for (;;) {
        size_t end = query.find('&', start);
        // Without a further '&' the piece runs to the end; for "a=1&b=x%20y" and name "b", the
        // second piece "b=x%20y" gives "x y".
        std::string piece = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t equals = piece.find('=');
        // The first matching name wins; a name without '=' gives an empty value, just as a missing
        // name does.
        if (urlDecode(piece.substr(0, equals)) == name)
            return equals == std::string::npos ? std::string() : urlDecode(piece.substr(equals + 1));
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

std::string urlDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string urlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Unsigned, so bytes from 0x80 up index kHex in range; a space becomes "%20".
        unsigned char byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out;
}
