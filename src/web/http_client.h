#pragma once

#include <atomic>
#include <cstddef>
#include <string>

// One blocking request to the website each. The answer's body is returned
// whatever the HTTP status; "" means no answer came (bad URL, no connection,
// TLS failure, no response). A non-empty bearer token goes into an
// "Authorization: Bearer" header.
std::string httpGet(const std::string& url, const std::string& bearerToken);
// POSTs `jsonBody` as it is, with "Content-Type: application/json".
std::string httpPostJson(const std::string& url, const std::string& jsonBody, const std::string& bearerToken);

// A GET whose body is streamed into a new file at `path` (created 0600; an
// existing file is never written). False, with an English reason, when the
// file can't be made, the transfer breaks off, the body grows past `maxBytes`
// or `cancelled` turns true; the file then holds whatever had arrived.
bool httpDownloadToFile(const std::string& url, const std::string& path, size_t maxBytes,
                        const std::atomic<bool>& cancelled, std::string& error);

constexpr const char* kUserAgent = "ZORV Client/1.0";
