#include "web/http_client.h"

#include "platform/close_request.h"
#include "web/web_address.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A silent website must not hold the client: 30 s without a single byte of
// the answer ends a request even when its total limit is longer.
constexpr long kStalledAnswerSeconds = 30;
constexpr int kMaxRedirects = 10;
// How often a waiting request looks for a close request.
constexpr int kWakeMs = 100;

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

std::atomic<void (*)()> waitHook {nullptr};
std::atomic<std::thread::id> waitHookThread;

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The answer of one request as it arrives; past the cap it is dropped.
struct Answer {
    std::string body;
    size_t received = 0;
    size_t cap = 0;
    const std::function<bool(const char*, size_t)>* sink = nullptr;
    CURL* handle = nullptr;
    bool tooLarge = false;
    bool sinkRefused = false;
};

size_t appendToAnswer(char* data, size_t size, size_t count, void* target)
{
    Answer& answer = *static_cast<Answer*>(target);
    size_t length = size * count;
    if (length > answer.cap - answer.received) {
        answer.tooLarge = true;
        answer.body.clear();
        answer.body.shrink_to_fit();
        return 0; // ends the transfer
    }
    answer.received += length;
    if (answer.sink) {
        // The small page of a redirect is not part of the answer.
        long status = 0;
        curl_easy_getinfo(answer.handle, CURLINFO_RESPONSE_CODE, &status);
        if (isRedirect(status))
            return length;
        if (!(*answer.sink)(data, length)) {
            answer.sinkRefused = true;
            return 0;
        }
        return length;
    }
    answer.body.append(data, length);
    return length;
}

// A token is put into its header byte for byte, so line breaks in it would
// start headers of their own.
bool safeInHeader(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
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

// One step of a request: a single HTTP exchange, redirects not followed.
struct Hop {
    std::string url;
    bool post = false;
    bool withBearer = false;
};

// Every request of the client is set up here and nowhere else, so the
// limits, protocols and header rules hold for all of them.
bool prepareTransfer(CURL* handle, const HttpRequest& request, const Hop& hop, HeaderList& headers,
                     Answer& answer, Clock::duration remaining)
{
    long remainingMs = std::max<long>(1, static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count()));
    curl_easy_setopt(handle, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are judged one at a time by the caller.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, request.limits.minBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStalledAnswerSeconds);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limits.maxBodyBytes));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);

    // Only the headers the request calls for: no default Accept, and the body
    // goes out at once without waiting for "100 Continue".
    bool built = appendHeader(headers, "Accept:") && appendHeader(headers, "Expect:");
    if (hop.post)
        built = built && appendHeader(headers, "Content-Type: application/json");
    if (hop.withBearer)
        built = built && appendHeader(headers, "Authorization: Bearer " + request.bearerToken);
    if (!built)
        return false;
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    if (hop.post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    answer.cap = request.limits.maxBodyBytes;
    answer.sink = request.sink ? &request.sink : nullptr;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendToAnswer);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    return true;
}

void runWaitHook()
{
    void (*hook)() = waitHook.load();
    if (hook && waitHookThread.load() == std::this_thread::get_id())
        hook();
}

// Runs one transfer in short waits, so that a close request ends it within
// a fraction of a second wherever it is (resolving, connecting, reading).
// False when it was given up for the close.
bool runTransfer(CURL* handle, const std::atomic<bool>* cancelled, CURLcode& result)
{
    using MultiHandle = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;
    MultiHandle multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        return true;
    }
    result = CURLE_FAILED_INIT;
    bool closing = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            break;
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            break;
        }
        runWaitHook();
        if (closeRequested() || (cancelled && cancelled->load())) {
            closing = true;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kWakeMs, nullptr);
    }
    curl_multi_remove_handle(multi.get(), handle);
    return !closing;
}

}

std::string sendHttpRequest(const HttpRequest& request, HttpOutcome& outcome)
{
    outcome = HttpOutcome();
    // Only absolute http and https addresses without credentials in them are
    // requests; nothing is guessed.
    WebOrigin origin;
    if (!splitWebAddress(request.url, origin) || !safeInHeader(request.bearerToken))
        return {};
    // A closing client starts nothing new.
    if (closeRequested())
        return {};
    initialiseCurlOnce();
    Clock::time_point deadline = Clock::now() + request.limits.total;

    Hop hop {request.url, request.post, !request.bearerToken.empty()};
    for (int redirects = 0; redirects <= kMaxRedirects; ++redirects) {
        CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
        HeaderList headers(nullptr, curl_slist_free_all);
        Answer answer;
        answer.handle = curl.get();
        if (!curl || !prepareTransfer(curl.get(), request, hop, headers, answer, deadline - Clock::now()))
            return {};
        CURLcode result = CURLE_OK;
        bool ranOut = !runTransfer(curl.get(), request.cancelled, result);
        outcome.tooLarge = answer.tooLarge || result == CURLE_FILESIZE_EXCEEDED;
        outcome.stopped = ranOut || answer.sinkRefused;
        if (outcome.stopped || outcome.tooLarge || result == CURLE_OPERATION_TIMEDOUT)
            return {};

        long status = 0;
        char* location = nullptr;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location);
        // A transfer that breaks off part way keeps what arrived; one that
        // never got an answer has an empty body anyway.
        if (result != CURLE_OK || !isRedirect(status) || !location) {
            outcome.complete = result == CURLE_OK;
            return answer.body;
        }

        // Every step is judged against where the request was meant to go.
        WebOrigin next;
        if (!splitWebAddress(location, next))
            return {};
        RedirectRule rule = judgeRedirect(origin, next, hop.post, status);
        if (!rule.follow)
            return {};
        hop.url = location;
        hop.post = rule.post;
        hop.withBearer = rule.withBearer && !request.bearerToken.empty();
    }
    return {};
}

std::string sendHttpRequest(const HttpRequest& request)
{
    HttpOutcome outcome;
    return sendHttpRequest(request, outcome);
}

std::string httpGet(const std::string& url, const std::string& bearerToken)
{
    HttpRequest request;
    request.url = url;
    request.bearerToken = bearerToken;
    return sendHttpRequest(request);
}

std::string httpPostJson(const std::string& url, const std::string& jsonBody, const std::string& bearerToken)
{
    HttpRequest request;
    request.url = url;
    request.post = true;
    request.body = jsonBody;
    request.bearerToken = bearerToken;
    return sendHttpRequest(request);
}

void setRequestWaitHook(void (*hook)())
{
    waitHookThread.store(std::this_thread::get_id());
    waitHook.store(hook);
}

// A download may be large and slow: it gets a long overall limit of its own
// (not that of API requests), a trickle is cut off, and the player can cancel.
constexpr RequestLimits kDownloadLimits {std::chrono::minutes(30), 0, 4096};

bool httpDownloadToFile(const std::string& url, const std::string& path, size_t maxBytes,
                        const std::atomic<bool>& cancelled, std::string& error, bool* tooLarge)
{
    // Created here, never an existing file or a link, readable by us alone.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        error = "Could not create " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    bool writeFailed = false;
    HttpRequest request;
    request.url = url;
    request.limits = kDownloadLimits;
    request.limits.maxBodyBytes = maxBytes;
    request.cancelled = &cancelled;
    request.sink = [&](const char* data, size_t size) {
        writeFailed = std::fwrite(data, 1, size, file) != size;
        return !writeFailed;
    };
    HttpOutcome outcome;
    sendHttpRequest(request, outcome);
    bool closed = std::fclose(file) == 0;
    if (tooLarge)
        *tooLarge = outcome.tooLarge && !cancelled.load() && !closeRequested();
    if (cancelled.load() || closeRequested())
        error = "The download was cancelled.";
    else if (outcome.tooLarge)
        error = "The download is larger than " + std::to_string(maxBytes) + " bytes.";
    else if (writeFailed || !closed)
        error = "Could not write " + path + ".";
    else if (!outcome.complete)
        error = "The download from " + url + " failed.";
    else
        return true;
    return false;
}
