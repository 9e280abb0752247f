// What a game's scripts may write to the log: a flood of prints or errors
// stays within a rate and a per-game total and one line counts what was left
// out, while ordinary output always goes through and the overlay's lines
// get everything.
#include "script_fixture.h"

#include "platform/game_clock.h"
#include "script/script_log.h"
#include "script/script_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

// Small numbers, so that each bound is reached in a few lines.
constexpr ScriptLogLimits kSmallLimits {100.0, 1000.0, 10.0, 20.0, 5000, 10.0};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The notices among the log's lines, and the lines and bytes they count.
struct LeftOut {
    int notices = 0;
    uint64_t lines = 0;
};

LeftOut leftOutIn(const std::string& log)
{
    static const std::regex notice("Script output: ([0-9]+) lines? \\(.*\\) left out");
    LeftOut total;
    std::smatch match;
    for (const std::string& line : linesOf(log)) {
        if (!std::regex_match(line, match, notice))
            continue;
        ++total.notices;
        total.lines += std::strtoull(match[1].str().c_str(), nullptr, 10);
    }
    return total;
}

TEST(ScriptLogNotice, CountsLinesAndBytesInReadableUnits)
{
    struct Case {
        uint64_t lines;
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {1, 10, "Script output: 1 line (10 bytes) left out\n"},
        {3, 2048, "Script output: 3 lines (2.0 KB) left out\n"},
        {1234, 5872026, "Script output: 1234 lines (5.6 MB) left out\n"},
        {552320, 66060288, "Script output: 552320 lines (63.0 MB) left out\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leftOutNotice(c.lines, c.bytes), c.text);
}

TEST(ScriptLogBudget, ABurstPastTheAllowanceIsCutAndCountedWhenLinesGoThroughAgain)
{
    ScriptLogBudget budget(kSmallLimits);
    std::string log;
    // 30 lines of 10 bytes at once: the line allowance takes 20.
    for (int i = 0; i < 30; ++i)
        log += budget.offer("line " + std::to_string(1000 + i), 0.0);
    EXPECT_EQ(linesOf(log).size(), 20u);
    EXPECT_EQ(linesOf(log).back(), "line 1019");
    // A second later the allowance has room again; the notice comes first.
    EXPECT_EQ(budget.offer("later", 1.0), "Script output: 10 lines (100 bytes) left out\nlater\n");
    // A line longer than the whole burst never fits; it is counted whole.
    EXPECT_EQ(budget.offer(std::string(1500, 'x'), 100.0), "");
    EXPECT_EQ(budget.finish(), "Script output: 1 line (1.5 KB) left out\n");
    EXPECT_EQ(budget.finish(), "");
}

TEST(ScriptLogBudget, AFloodGetsANoticeEveryIntervalAndStaysWithinTheRate)
{
    ScriptLogBudget budget(kSmallLimits);
    std::string log;
    int offered = 0;
    // Ten 50-byte lines every 0.01 s for 60 s: 50 KB/s against 100 bytes/s.
    for (int tick = 0; tick <= 6000; ++tick)
        for (int i = 0; i < 10; ++i, ++offered)
            log += budget.offer(std::string(49, 'a' + i), tick * 0.01);
    log += budget.finish();
    LeftOut leftOut = leftOutIn(log);
    const uint64_t scriptLines = linesOf(log).size() - leftOut.notices;
    EXPECT_EQ(scriptLines + leftOut.lines, uint64_t(offered));
    EXPECT_LE(scriptLines * 50, 1000u + 60 * 100u);
    EXPECT_EQ(budget.bytesWritten(), scriptLines * 50);
    // One notice per 10 s while cut, and one at the end.
    EXPECT_GE(leftOut.notices, 6);
    EXPECT_LE(leftOut.notices, 7);
}

TEST(ScriptLogBudget, TheTotalHoldsWhateverTheRateAndTheClientsEndLeavesItSpent)
{
    ScriptLogLimits limits = kSmallLimits;
    limits.bytesPerSecond = limits.burstBytes = 1e12;
    limits.linesPerSecond = limits.burstLines = 1e12;
    ScriptLogBudget budget(limits);
    std::string log;
    for (int i = 0; i < 60; ++i)
        log += budget.offer(std::string(99, 'x'), i);
    EXPECT_EQ(budget.bytesWritten(), 5000u);
    // Nothing went through since, and the first line left out is 9 s old.
    EXPECT_EQ(leftOutIn(log).notices, 0);
    EXPECT_EQ(budget.finish(), "Script output: 10 lines (1000 bytes) left out\n");
    EXPECT_EQ(budget.offer("later", 1000.0), "");
    EXPECT_EQ(budget.bytesWritten(), 5000u);
}

// A line its maker built only in part never reaches the log, however much
// room there is, and is counted at its whole size.
TEST(ScriptLogBudget, ALineBuiltInPartIsLeftOutAndCountedWhole)
{
    ScriptLogBudget budget(kSmallLimits);
    EXPECT_EQ(budget.offer("start", 0.0, 3000000), "");
    EXPECT_EQ(budget.offer("whole", 0.0), "Script output: 1 line (2.9 MB) left out\nwhole\n");
    EXPECT_EQ(budget.bytesWritten(), 6u);
}

// Two hours at five prints a second of 120 bytes each, after a start-up burst
// of 500 lines: every line goes through.
TEST(ScriptLogBudget, OrdinaryOutputIsNeverCut)
{
    ScriptLogBudget budget;
    std::string line(119, 'o');
    size_t logged = 0;
    for (int i = 0; i < 500; ++i)
        logged += budget.offer(line, 0.0).size();
    for (int i = 1; i <= 2 * 3600 * 5; ++i)
        logged += budget.offer(line, i * 0.2).size();
    EXPECT_EQ(logged, (500 + 2 * 3600 * 5) * 120u);
    EXPECT_EQ(budget.finish(), "");
}

// A client runtime whose output goes to the client's sink, on a game clock
// that moves with the steps, with the log captured.
class ScriptLogFlood : public ScriptFixture {
protected:
    ScriptLogFlood()
    {
        setGameClockForTesting([this] { return clock; });
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.output = appendScriptOutput;
        rebuild(callbacks);
    }

    ~ScriptLogFlood() override { setGameClockForTesting(nullptr); }

    void stepClock(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            clock += kStep;
            step(float(kStep));
        }
    }

    // Ends the client: the runtime goes, then the log gets its last notice.
    std::string endGame(const std::string& logSoFar)
    {
        testing::internal::CaptureStdout();
        runtime.reset();
        finishScriptLog();
        return logSoFar + testing::internal::GetCapturedStdout();
    }

    // A new world from the server: a new runtime, with the client's sink.
    void newWorld()
    {
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.output = appendScriptOutput;
        rebuild(callbacks);
    }

    // The most script lines of the log (notices aside) that `seconds` of
    // the default allowance lets through, in bytes and lines.
    static double byteBound(double seconds)
    {
        return kScriptLogLimits.burstBytes + seconds * kScriptLogLimits.bytesPerSecond;
    }
    static double lineBound(double seconds)
    {
        return kScriptLogLimits.burstLines + seconds * kScriptLogLimits.linesPerSecond;
    }

    static constexpr double kStep = 1.0 / 60.0;
    double clock = 100.0;
};

// 200 prints of 60 KB every frame for two seconds, as a hostile game did.
TEST_F(ScriptLogFlood, APrintFloodKeepsTheLogWithinTheRateAndCountsTheRest)
{
    testing::internal::CaptureStdout();
    run("Flood", R"(
        local big = string.rep("x", 60000)
        local n = 0
        game:GetService("RunService").Heartbeat:Connect(function()
            for i = 1, 200 do
                n += 1
                print(n, big)
            end
        end)
    )");
    stepClock(120);
    std::string log = endGame(testing::internal::GetCapturedStdout());

    LeftOut leftOut = leftOutIn(log);
    std::vector<std::string> lines = linesOf(log);
    const size_t printedLines = lines.size() - leftOut.notices;
    EXPECT_EQ(printedLines + leftOut.lines, 120u * 200u);
    EXPECT_LE(double(log.size()), byteBound(2.0) + leftOut.notices * 64.0);
    EXPECT_GE(leftOut.notices, 1);
    EXPECT_NE(lines.back().find("left out"), std::string::npos) << lines.back();
    // The overlay still shows the newest prints.
    ASSERT_EQ(scriptState.scriptOutputLines.size(), kScriptOutputEntries);
    EXPECT_EQ(scriptState.scriptOutputLines.back().rfind("[Flood] 24000\txxx", 0), 0u);
    EXPECT_EQ(scriptState.scriptOutputLines.back().size(), kScriptOutputEntryBytes);

    // A new world at the same moment gets no new burst.
    newWorld();
    testing::internal::CaptureStdout();
    run("Next", "print(string.rep('n', 100000))");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(scriptState.scriptOutputLines.back(), "[Next] " + std::string(kScriptOutputEntryBytes - 7, 'n'));
}

// What a server can send again and again (a world, and with it a new
// runtime whose script prints all it may) renews nothing: the log holds to
// the rate, and in the long run to the total.
TEST_F(ScriptLogFlood, NewWorldsRenewNeitherTheRateNorTheTotal)
{
    const std::string source = "print(string.rep('w', 200000))";
    struct Case {
        const char* name;
        int worlds;
        double secondsApart;
        double bound; // bytes of script lines the log may get
    } cases[] = {
        // 150 worlds in two and a half seconds.
        {"a burst of worlds", 150, 1.0 / 60.0, byteBound(150.0 / 60.0)},
        // 250 worlds, each after the allowance has had time to fill again.
        {"worlds for an hour", 250, 15.0, double(kScriptLogLimits.bytesPerGame)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime.reset();
        resetScriptState();
        std::string log;
        for (int world = 0; world < c.worlds; ++world) {
            clock += c.secondsApart;
            newWorld();
            testing::internal::CaptureStdout();
            run("World", source);
            log += testing::internal::GetCapturedStdout();
        }
        log = endGame(log);
        LeftOut leftOut = leftOutIn(log);
        const size_t printed = linesOf(log).size() - leftOut.notices;
        EXPECT_GE(printed, 1u);
        EXPECT_EQ(printed + leftOut.lines, size_t(c.worlds));
        EXPECT_LE(double(printed) * 200009.0, c.bound);
        EXPECT_EQ(scriptState.scriptLog.bytesWritten(), printed * 200009u);
        EXPECT_LE(double(log.size()), c.bound + leftOut.notices * 64.0);
    }
}

// Values far larger than any line the log takes, printed, warned or raised
// (by a script or in a tween's write) at once: the runtime builds no more
// than the longest line the log could ever take, hands over how many bytes
// it only counted, and the log's count line names the whole size.
// __tostring runs for each argument as before.
TEST_F(ScriptLogFlood, HugeLinesAreBuiltOnlyAsFarAsTheLogCouldTakeAndCountedWhole)
{
    struct Case {
        const char* name;
        const char* source;
        uint64_t lineBytes; // the whole line; 0: at least minBytes
        uint64_t minBytes;
        const char* start;
        const char* after; // a line printed after it, or nothing
        bool step = false; // the line comes from the step after the script ran
    } cases[] = {
        {"a hundred copies of 4 MB", "print(table.unpack(table.create(100, string.rep('x', 4e6))))",
         7 + 100 * 4000000ull + 99, 0, "[Huge] xxxx", ""},
        {"two thousand copies of 16 MB", "warn(table.unpack(table.create(2000, string.rep('w', 16e6))))",
         16 + 2000 * 16000000ull + 1999, 0, "[Huge] warning: wwww", ""},
        {"values with __tostring among them", R"(
            local calls = 0
            local named = setmetatable({}, {__tostring = function() calls += 1 return "named" end})
            local big = string.rep("b", 3e6)
            print(big, named, big, named, 12.5)
            print("calls", calls)
         )", 7 + 2 * 3000000ull + 5 + 5 + 4 + 4, 0, "[Huge] bbbb", "[Huge] calls\t2\n"},
        {"an error of 30 MB", "error(string.rep('e', 3e7), 0)", 0, 22 + 30000000ull + 1,
         "Script error in Huge: eeee", ""},
        {"a tween's error of 30 MB", R"(
            local huge = string.rep("t", 3e7)
            local evil = setmetatable({}, {__tostring = function() error(huge, 0) end})
            game:GetService("TweenService"):Create(Instance.new("TextLabel"), TweenInfo.new(0), {Text = evil}):Play()
         )", 15 + 30000000ull, 0, "Tween stopped: tttt", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime.reset();
        resetScriptState();
        std::vector<std::pair<size_t, uint64_t>> handed;
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.output = [&](const std::string& line, uint64_t restBytes) {
            handed.emplace_back(line.size(), restBytes);
            appendScriptOutput(line, restBytes);
        };
        rebuild(callbacks);
        testing::internal::CaptureStdout();
        run("Huge", c.source);
        if (c.step)
            runtime->step(0.1f);
        std::string log = endGame(testing::internal::GetCapturedStdout());

        ASSERT_EQ(handed.size(), *c.after ? 2u : 1u);
        EXPECT_LE(handed[0].first, kLongestScriptLogLine);
        const uint64_t whole = handed[0].first + handed[0].second;
        if (c.lineBytes)
            EXPECT_EQ(whole, c.lineBytes);
        else
            EXPECT_GE(whole, c.minBytes);
        EXPECT_EQ(log, leftOutNotice(1, whole + 1) + c.after);
        const std::string& entry = scriptState.scriptOutputLines.front();
        EXPECT_EQ(entry.size(), kScriptOutputEntryBytes);
        EXPECT_EQ(entry.rfind(c.start, 0), 0u);
    }
}

// Every frame a tree of tasks each of which fails: thousands of error
// reports with their tracebacks per frame, for one second.
TEST_F(ScriptLogFlood, AnErrorStormIsHeldToTheSameAllowance)
{
    testing::internal::CaptureStdout();
    run("Storm", R"(
        local function storm(depth)
            if depth > 0 then
                for i = 1, 4 do task.spawn(storm, depth - 1) end
            end
            error("storm at depth " .. depth)
        end
        game:GetService("RunService").Heartbeat:Connect(function() storm(5) end)
    )");
    stepClock(60);
    std::string log = endGame(testing::internal::GetCapturedStdout());

    const size_t reportsPerFrame = 1 + 4 + 16 + 64 + 256 + 1024;
    size_t reports = 0;
    for (size_t at = log.find("Script error in Storm"); at != std::string::npos;
         at = log.find("Script error in Storm", at + 1))
        ++reports;
    LeftOut leftOut = leftOutIn(log);
    EXPECT_GT(reports, 0u);
    EXPECT_LE(double(reports), lineBound(1.0));
    EXPECT_EQ(reports + leftOut.lines, 60 * reportsPerFrame);
    EXPECT_LE(double(log.size()), byteBound(1.0) + leftOut.notices * 64.0);
    EXPECT_NE(linesOf(log).back().find("left out"), std::string::npos);
    ASSERT_FALSE(scriptState.scriptOutputLines.empty());
    EXPECT_EQ(scriptState.scriptOutputLines.back().rfind("Script error in Storm", 0), 0u);
    // The chat shows one error every two seconds at most.
    EXPECT_EQ(chat.size(), 1u);
}

// A few prints a second for ten minutes of game time, after a start-up
// burst: the log gets every one and no notice.
TEST_F(ScriptLogFlood, OrdinaryPrintsAllReachTheLog)
{
    testing::internal::CaptureStdout();
    run("Chatty", R"(
        for i = 1, 300 do print("starting", i) end
        local frames = 0
        game:GetService("RunService").Heartbeat:Connect(function()
            frames += 1
            if frames % 15 == 0 then print("frame", frames, string.rep("-", 100)) end
        end)
    )");
    stepClock(600 * 60);
    std::string log = endGame(testing::internal::GetCapturedStdout());
    EXPECT_EQ(leftOutIn(log).notices, 0);
    EXPECT_EQ(linesOf(log).size(), 300u + 600 * 4);
    EXPECT_EQ(scriptState.scriptOutputLines.back().rfind("[Chatty] frame\t36000\t", 0), 0u);
}

} // namespace
