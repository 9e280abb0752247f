#pragma once

#include <cstdio>
#include <sstream>
#include <string>

// Plain log lines: progress on standard output, errors on standard error.
// Each line is written with one call so lines from the two streams never
// interleave mid-line.
//
// [SECTION] Writing a line
// [SECTION] Where the lines go

//-----------------------------------------------------------------------------
// [SECTION] Writing a line
//-----------------------------------------------------------------------------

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

//-----------------------------------------------------------------------------
// [SECTION] Where the lines go
//-----------------------------------------------------------------------------

// Points standard output and standard error at the two log files (rewritten
// on every start) and makes both unbuffered. A stream whose file cannot be
// opened stays where it was, so its lines still go somewhere; the failure is
// reported in `message`.
bool redirectLogs(const std::string& outPath, const std::string& errPath, std::string& message);
