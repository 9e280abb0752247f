#pragma once

// A line of script output made from script values of any size. Only its
// start is built, up to the longest line any sink takes whole; the rest is
// counted, so that a print of a thousand copies of a large string costs the
// host no more than one line and the log can still say how much it left out.

#include "script/script_log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class OutputLine {
public:
    explicit OutputLine(size_t longest = kLongestScriptLogLine);

    void append(std::string_view text);

    // The line's start, and the bytes after it that were counted only.
    const std::string& text() const { return text_; }
    uint64_t restBytes() const { return rest_; }

private:
    size_t longest_;
    std::string text_;
    uint64_t rest_ = 0;
};
