#pragma once

#include <string>

// One blocking request to the website each. The answer's body is returned
// whatever the HTTP status; "" means no answer came (bad URL, no connection,
// TLS failure, no response). A non-empty bearer token goes into an
// "Authorization: Bearer" header.
std::string httpGet(const std::string& url, const std::string& bearerToken);
// POSTs `jsonBody` as it is, with "Content-Type: application/json".
std::string httpPostJson(const std::string& url, const std::string& jsonBody, const std::string& bearerToken);

constexpr const char* kUserAgent = "ZORV Client/1.0";
