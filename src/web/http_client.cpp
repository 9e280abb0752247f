#include "web/http_client.h"

#include <cstring>
#include <curl/curl.h>
#include <strings.h>
#include <memory>
#include <mutex>

namespace {

// A silent website must not hold the client forever: 60 s for the
// connection and 30 s without a single byte of the answer.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStalledAnswerSeconds = 30;
constexpr long kMaxRedirects = 10;

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendToBody(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// A token is put into its header byte for byte, so line breaks in it would
// start headers of their own.
bool safeInHeader(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool hasScheme(const std::string& url, const char* scheme)
{
    size_t length = std::strlen(scheme);
    return url.size() > length && strncasecmp(url.c_str(), scheme, length) == 0;
}

bool appendHeader(HeaderList& headers, const std::string& line)
{
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown)
        return false;
    headers.release();
    headers.reset(grown);
    return true;
}

std::string request(const std::string& url, const std::string* postBody, const std::string& bearerToken)
{
    // Only absolute http and https addresses are requests; nothing is guessed.
    bool https = hasScheme(url, "https://");
    if (!(https || hasScheme(url, "http://")) || !safeInHeader(bearerToken) || url.find('\0') != std::string::npos)
        return {};
    initialiseCurlOnce();
    CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return {};

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed, but never from https down to plain http.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStalledAnswerSeconds);

    // Only the headers the request calls for: no default Accept, and the body
    // goes out at once without waiting for "100 Continue".
    HeaderList headers(nullptr, curl_slist_free_all);
    bool built = appendHeader(headers, "Accept:") && appendHeader(headers, "Expect:");
    if (postBody)
        built = built && appendHeader(headers, "Content-Type: application/json");
    if (!bearerToken.empty())
        built = built && appendHeader(headers, "Authorization: Bearer " + bearerToken);
    if (!built)
        return {};
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    if (postBody) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    }

    std::string body;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendToBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // A transfer that breaks off part way keeps what arrived; one that never
    // got an answer has an empty body anyway.
    curl_easy_perform(handle);
    return body;
}

}

std::string httpGet(const std::string& url, const std::string& bearerToken)
{
    return request(url, nullptr, bearerToken);
}

std::string httpPostJson(const std::string& url, const std::string& jsonBody, const std::string& bearerToken)
{
    return request(url, &jsonBody, bearerToken);
}
