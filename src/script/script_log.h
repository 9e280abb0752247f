#pragma once

// What a game's scripts may write to the log. Scripts are the server's code:
// a print or an error in a loop would otherwise fill the disk. A line goes to
// the log while a byte allowance and a line allowance both have room for it
// (each refilled at a steady rate up to a burst) and the game's total stays
// under its bound. Lines past that are left out, and one line in the log says
// how many: when lines go through again and every so often while none do (at
// most once an interval either way), and when the game ends. Error reports
// are lines like any other here, so a storm of them is held to the same
// allowance as a print flood.
//
// The allowance is the client's whole run. A run plays one game (leaving it
// closes the client), and nothing a server sends starts it again: not a new
// world, which makes a new runtime, nor a kick and the player's reconnect.
// A server could otherwise renew the burst and the total at will.

#include <cstddef>
#include <cstdint>
#include <string>

struct ScriptLogLimits {
    double bytesPerSecond = 0.0;
    double burstBytes = 0.0;
    double linesPerSecond = 0.0;
    double burstLines = 0.0;
    // All a game's scripts may write, notices of what was left out aside.
    uint64_t bytesPerGame = 0;
    // The fewest seconds between two notices, the game's end aside.
    double noticeInterval = 0.0;
};

// Far above what a game writes while it works (a few lines a second, a burst
// of a thousand at start), far below what fills a disk: 16 MB per game.
constexpr ScriptLogLimits kScriptLogLimits {64.0 * 1024, 256.0 * 1024, 200.0, 1000.0, 16ull * 1024 * 1024, 10.0};

// The longest line the log can ever take: with its line break it fills the
// whole burst. Whoever makes a line out of script values builds no more than
// this and counts the rest (ScriptLogBudget::offer's restBytes).
constexpr size_t kLongestScriptLogLine = size_t(kScriptLogLimits.burstBytes) - 1;

class ScriptLogBudget {
public:
    ScriptLogBudget() = default;
    explicit ScriptLogBudget(const ScriptLogLimits& limits);

    // What the log gets for a line offered at `now` (seconds on the game
    // clock, which never goes back): the line and a line break, after the
    // notice of what was left out before it when there is one; only a notice
    // when one is due although the line is left out; or nothing. restBytes
    // are the bytes of the line past `line` that were never built: such a
    // line is left out, and counted at its whole size.
    std::string offer(const std::string& line, double now, uint64_t restBytes = 0);
    // The notice of what was left out and not yet told (empty when nothing
    // was), for the client's end. The allowance stays as it is.
    std::string finish();

    // Bytes of script lines the log got in this run, notices aside.
    uint64_t bytesWritten() const { return written_; }

private:
    std::string takeNotice(double now);

    ScriptLogLimits limits_ = kScriptLogLimits;
    bool started_ = false;
    double lastRefill_ = 0.0;
    double byteAllowance_ = 0.0;
    double lineAllowance_ = 0.0;
    uint64_t written_ = 0;
    uint64_t leftOutLines_ = 0;
    uint64_t leftOutBytes_ = 0;
    // When the lines the next notice counts began to be left out, and when
    // the last notice was given.
    double leftOutSince_ = 0.0;
    double lastNotice_ = -1e300;
};

// "Script output: 3 lines (1.2 MB) left out", with its line break.
std::string leftOutNotice(uint64_t lines, uint64_t bytes);
