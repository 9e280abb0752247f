#include "script/script_log.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string byteSizeText(uint64_t bytes)
{
    char text[48];
    if (bytes < 1024)
        std::snprintf(text, sizeof(text), "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof(text), "%.1f KB", double(bytes) / 1024.0);
    else
        std::snprintf(text, sizeof(text), "%.1f MB", double(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace

std::string leftOutNotice(uint64_t lines, uint64_t bytes)
{
    return "Script output: " + std::to_string(lines) + (lines == 1 ? " line (" : " lines (") + byteSizeText(bytes) +
           ") left out\n";
}

ScriptLogBudget::ScriptLogBudget(const ScriptLogLimits& limits)
    : limits_(limits)
{
}

std::string ScriptLogBudget::offer(const std::string& line, double now, uint64_t restBytes)
{
    if (!started_) {
        started_ = true;
        lastRefill_ = now;
        byteAllowance_ = limits_.burstBytes;
        lineAllowance_ = limits_.burstLines;
    }
    // A clock put back (a test's) refills nothing and counts from there.
    const double elapsed = std::max(0.0, now - lastRefill_);
    lastRefill_ = now;
    byteAllowance_ = std::min(limits_.burstBytes, byteAllowance_ + elapsed * limits_.bytesPerSecond);
    lineAllowance_ = std::min(limits_.burstLines, lineAllowance_ + elapsed * limits_.linesPerSecond);

    const uint64_t cost = uint64_t(line.size()) + restBytes + 1;
    const bool fits = restBytes == 0 && double(cost) <= byteAllowance_ && lineAllowance_ >= 1.0 &&
                      cost <= limits_.bytesPerGame - std::min(written_, limits_.bytesPerGame);
    if (!fits) {
        if (leftOutLines_ == 0)
            leftOutSince_ = now;
        ++leftOutLines_;
        leftOutBytes_ += cost;
        // While nothing goes through, the first notice waits a whole
        // interval: it would only say "1 line" otherwise.
        return now - std::max(lastNotice_, leftOutSince_) >= limits_.noticeInterval ? takeNotice(now)
                                                                                    : std::string();
    }
    byteAllowance_ -= double(cost);
    lineAllowance_ -= 1.0;
    written_ += cost;
    // A flood held at the allowance lets a line through now and then; the
    // notice before it comes at most once an interval all the same.
    std::string text = now - lastNotice_ >= limits_.noticeInterval ? takeNotice(now) : std::string();
    text.reserve(text.size() + cost);
    text += line;
    text += '\n';
    return text;
}

std::string ScriptLogBudget::finish()
{
    return takeNotice(lastNotice_);
}

std::string ScriptLogBudget::takeNotice(double now)
{
    if (leftOutLines_ == 0)
        return {};
    std::string notice = leftOutNotice(leftOutLines_, leftOutBytes_);
    leftOutLines_ = 0;
    leftOutBytes_ = 0;
    lastNotice_ = now;
    return notice;
}
