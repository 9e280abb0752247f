#pragma once

#include <cstdio>
#include <sstream>

// Plain log lines: progress on standard output, errors on standard error.
// Each line is written with one call so lines from the two streams never
// interleave mid-line.
template <typename... Args>
std::string joinLogText(const Args&... args)
{
    std::ostringstream text;
    (text << ... << args);
    text << '\n';
    return text.str();
}

template <typename... Args>
void logLine(const Args&... args)
{
    std::fputs(joinLogText(args...).c_str(), stdout);
}

template <typename... Args>
void logErrorLine(const Args&... args)
{
    std::fputs(joinLogText(args...).c_str(), stderr);
}
