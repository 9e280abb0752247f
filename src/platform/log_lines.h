#pragma once

#include "platform/file_in_folder.h"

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

// An error that ends the client: a line on standard error, as logErrorLine
// writes, which also reaches where standard error pointed before
// redirectLogs (the terminal the client was started from), since someone
// who started it by hand looks there, not in a log file. Only these lines
// go there, in both places as a terminal may show text others wrote
// (platform/terminal_text.h: bounded, controls and direction marks as '?',
// bytes that aren't UTF-8 as U+FFFD), so a reason can neither flood nor
// drive the terminal. A stream there that takes
// nothing (a stopped terminal, a pipe nobody reads) gets what it takes
// within a few seconds, so the client still ends; one whose reader went
// away, or a terminal that holds the writes of background jobs (`stty
// tostop`), neither ends nor stops it, as main holds those signals
// (platform/write_signals.h).
void writeFatalLine(const std::string& line);

template <typename... Args>
void logFatalLine(const Args&... args)
{
    writeFatalLine(joinLogText(args...));
}

//-----------------------------------------------------------------------------
// [SECTION] Where the lines go
//-----------------------------------------------------------------------------

// How a log file is taken up at start.
enum class LogStart {
    Rewrite, // a fresh log for this run
    Append,  // after the lines of the run that started this one
};

// A process started with standard input, output or error closed would hand
// that number to the next file it opens, and a log line or the redirection
// would then write into, or close, that file. Each closed one is opened on
// /dev/null (on the root folder where there is none), before anything else
// is opened.
void keepStandardStreamsOpen();

// Called at the start of main: what standard output gets until redirectLogs
// (up to kHeldLogBytes) is held in the process and written into the log
// file once it is open, not wherever the process's output went. Start-up's
// first steps (an interrupted update put right) run before the folder that
// holds the logs is chosen.
constexpr size_t kHeldLogBytes = 65536;
void holdEarlyLogLines();

// Points standard output and standard error at the two log files and makes
// both unbuffered; the lines holdEarlyLogLines held go into the output log
// (or, when it can't be opened, where they would have gone). The files are opened without following links (only a
// regular file of this user's is written). A stream whose file cannot be
// opened stays where it was, so its lines still go somewhere; the failure is
// reported in `message`. Where standard error pointed before is kept, closed
// on exec, for logFatalLine, unless that is the error log itself (a client
// an update started inherits its predecessor's logs) or /dev/null.
bool redirectLogs(const FileInFolder& outFile, const FileInFolder& errFile, std::string& message,
                  LogStart start = LogStart::Rewrite);
