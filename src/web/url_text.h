#pragma once

#include <string>

// The decoded value of parameter `name` in a query string (the text after
// '?'). The first piece whose decoded name matches exactly decides; "" when
// none does or the piece has no '='.
std::string getQueryParam(const std::string& query, const std::string& name);

// '+' becomes a blank and %XX its byte; a '%' without two hex digits stays.
std::string urlDecode(const std::string& text);
// Percent-encodes every byte outside RFC 3986's unreserved set.
std::string urlEncode(const std::string& text);
