#include "web/http_client.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <functional>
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

// `adjust`, when given, changes the prepared transfer just before it runs
// (downloads take over where the body goes); `outcome` receives curl's result.
std::string request(const std::string& url, const std::string* postBody, const std::string& bearerToken,
                    const std::function<void(CURL*)>& adjust = {}, CURLcode* outcome = nullptr)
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
    if (adjust)
        adjust(handle);
    // A transfer that breaks off part way keeps what arrived; one that never
    // got an answer has an empty body anyway.
    CURLcode result = curl_easy_perform(handle);
    if (outcome)
        *outcome = result;
    return body;
}

// Where a download's bytes go, and why it stopped early.
struct FileSink {
    std::FILE* file = nullptr;
    size_t maxBytes = 0;
    size_t written = 0;
    const std::atomic<bool>* cancelled = nullptr;
    bool tooLarge = false;
    bool writeFailed = false;
    bool finished = false;
};

size_t writeToFile(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<FileSink*>(target);
    size_t bytes = size * count;
    if (bytes > sink->maxBytes - sink->written) {
        sink->tooLarge = true;
        return 0; // a short count makes curl give up
    }
    if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
        sink->writeFailed = true;
        return 0;
    }
    sink->written += bytes;
    return bytes;
}

int checkCancel(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<FileSink*>(target)->cancelled->load() ? 1 : 0;
}

// A download may be large and slow: it gets a long overall limit of its own
// (not that of API requests), a trickle is cut off, and the player can cancel.
constexpr long kDownloadSlowBytesPerSecond = 4096;
constexpr long kDownloadSlowSeconds = 30;
constexpr long kDownloadLimitSeconds = 30 * 60;

}

bool httpDownloadToFile(const std::string& url, const std::string& path, size_t maxBytes,
                        const std::atomic<bool>& cancelled, std::string& error)
{
    FileSink sink;
    // "x": created here, never an existing file or link.
    sink.file = std::fopen(path.c_str(), "wbx");
    if (!sink.file) {
        error = "Could not create " + path + ": " + std::strerror(errno);
        return false;
    }
    sink.maxBytes = maxBytes;
    sink.cancelled = &cancelled;
    CURLcode outcome = CURLE_FAILED_INIT;
    request(url, nullptr, "", [&sink](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkCancel);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &sink);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, kDownloadLimitSeconds);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kDownloadSlowBytesPerSecond);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kDownloadSlowSeconds);
    }, &outcome);
    sink.finished = outcome == CURLE_OK;
    bool closed = std::fclose(sink.file) == 0;
    if (cancelled.load())
        error = "The download was cancelled.";
    else if (sink.tooLarge)
        error = "The download is larger than " + std::to_string(maxBytes) + " bytes.";
    else if (sink.writeFailed || !closed)
        error = "Could not write " + path + ".";
    else if (!sink.finished)
        error = "The download from " + url + " failed.";
    else
        return true;
    return false;
}

std::string httpGet(const std::string& url, const std::string& bearerToken)
{
    return request(url, nullptr, bearerToken);
}

std::string httpPostJson(const std::string& url, const std::string& jsonBody, const std::string& bearerToken)
{
    return request(url, &jsonBody, bearerToken);
}
