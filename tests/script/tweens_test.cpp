// Tween timing, easing curves and the tween lifecycle against a part and a
// script-created object.
#include "script_fixture.h"

#include "script/easing.h"
#include "script/enums.h"

namespace {

// One ease call and its hand-computed result, with style and direction as plain ints so that
// values outside the named ranges can be passed too.
struct EaseCase {
    int style;
    int direction;
    float t;
    float expected;
};

// The test's own numbering of the easing styles and directions, which the cases assume ease uses;
// 99 and 7 below lie outside both.
enum { Linear, Sine, Quad, Cubic, Quart, Back, Bounce, Elastic };
enum { In, Out, InOut };

TEST(Easing, CurvesMatchHandComputedValues)
{
    // Quad shows the shapes most plainly: In at 0.5 is 0.5² = 0.25, InOut at 0.25 is 2·0.25² =
    // 0.125 and at 0.75 is 1 − 2·0.25² = 0.875. The last case gives direction 7 and gets that same
    // 0.125, so an unknown direction falls back to InOut.
    const EaseCase cases[] = {
        {Linear, In, 0.3f, 0.3f},
        {Sine, In, 0.5f, 0.29289322f},
        {Sine, Out, 0.5f, 0.70710678f},
        {Quad, In, 0.5f, 0.25f},
        {Quad, Out, 0.5f, 0.75f},
        {Quad, InOut, 0.25f, 0.125f},
        {Quad, InOut, 0.75f, 0.875f},
        {Cubic, In, 0.5f, 0.125f},
        {Quart, Out, 0.5f, 0.9375f},
        {Back, In, 0.5f, -0.0876975f},
        {Back, Out, 0.8f, 1.0464506f},
        {Bounce, Out, 0.5f, 0.765625f},
        {Bounce, In, 0.2f, 0.06f},
        {Bounce, Out, 1.0f, 1.0f},
        {Elastic, In, 0.5f, -0.015625f},
        {Elastic, In, 1.0f, 1.0f},
        {Elastic, Out, 0.0f, 0.0f},
        // t is clamped first; unknown styles are linear, unknown directions
        // InOut.
        {Quad, In, 1.5f, 1.0f},
        {Quad, Out, -1.0f, 0.0f},
        {99, In, 0.3f, 0.3f},
        {Quad, 7, 0.25f, 0.125f},
    };
    for (const EaseCase& c : cases) {
        // A tolerance of 1e-5 absorbs float rounding in the curves, and the message names the case
        // that failed.
        EXPECT_NEAR(ease(c.style, c.direction, c.t), c.expected, 1e-5f)
            << "style " << c.style << " direction " << c.direction << " t " << c.t;
    }
    // A NaN t can't be checked with a tolerance, so the exact 0 shows that it is mapped to the
    // start of the curve and does not come back as NaN.
    EXPECT_EQ(ease(Quad, In, std::nanf("")), 0.0f);
}

// Each test starts with one part, Brick, added before rebuild so that scripts find it as
// workspace.Brick.
class Tweens : public ScriptFixture {
protected:
    Tweens()
    {
        addPart("Brick");
        rebuild(recordingCallbacks());
    }

    using Lines = std::vector<std::string>;
};

// Out-of-range arguments are cut down, not refused. A negative or NaN Time and a negative
// DelayTime read as 0, RepeatCount −2.7 reads as −2, and Reverses 0 reads as true because 0 is
// truthy in Luau. Two TweenInfos with equal fields still compare unequal; only the same object
// equals itself.
TEST_F(Tweens, TweenInfoDefaultsAndArguments)
{
    EXPECT_EQ(printed(R"(
        local i = TweenInfo.new()
        print(i.Time, i.EasingStyle, i.EasingDirection, i.RepeatCount, i.Reverses, i.DelayTime)
        print(TweenInfo.new(-5).Time, TweenInfo.new(0/0).Time)
        print(TweenInfo.new(1, "Linear").EasingStyle == Enum.EasingStyle.Linear)
        local j = TweenInfo.new(2, Enum.EasingStyle.Bounce, "In", -2.7, 0, -3)
        print(j.Time, j.EasingStyle, j.EasingDirection, j.RepeatCount, j.Reverses, j.DelayTime)
        print(typeof(i), i == TweenInfo.new(), i == i)
    )"),
              (std::vector<std::string> {
                  "1\tEnum.EasingStyle.Quad\tEnum.EasingDirection.Out\t0\tfalse\t0",
                  "0\t0",
                  "true",
                  "2\tEnum.EasingStyle.Bounce\tEnum.EasingDirection.In\t-2\ttrue\t0",
                  "TweenInfo\tfalse\ttrue",
              }));
    // A style given by its string name is accepted above, but a bare number is refused.
    EXPECT_NE(errorOf("TweenInfo.new(1, 2)").find("expected Enum.EasingStyle"), std::string::npos);
    // Reading a field TweenInfo lacks raises an error instead of giving nil.
    EXPECT_NE(errorOf("local x = TweenInfo.new().Speed").find("Speed is not a valid member of TweenInfo"),
              std::string::npos);
}

TEST_F(Tweens, LinearTweenMovesThePropertyAndCompletesOnce)
{
    // Heartbeat runs after the tween has written its value for the step, so each print shows the
    // value at that step's end time.
    run("Fade", R"(
        local p = workspace.Brick
        p.Transparency = 0
        local tw = game:GetService("TweenService"):Create(p, TweenInfo.new(2, Enum.EasingStyle.Linear), {Transparency = 1, [5] = 3})
        print(tw.PlaybackState)
        tw.Completed:Connect(function(state) print("done", state, tw.PlaybackState) end)
        tw:Play()
        print(tw.PlaybackState)
        game:GetService("RunService").Heartbeat:Connect(function() print(p.Transparency) end)
    )");
    // Before Play, a new tween's PlaybackState reads Completed; Play switches it to Playing at
    // once, inside the run.
    EXPECT_EQ(takeLines(), (Lines {"Enum.PlaybackState.Completed", "Enum.PlaybackState.Playing"}));
    step(0.25f, 2);
    // Linear over 2 s: each 0.25 s step adds 0.125.
    EXPECT_EQ(takeLines(), (Lines {"0.125", "0.25"}));
    step(0.5f, 3);
    // At 2 s, Completed fires with the state already Completed, before that step's Heartbeat
    // prints the final 1; the value never passes the goal.
    EXPECT_EQ(takeLines(),
              (Lines {"0.5", "0.75", "done\tEnum.PlaybackState.Completed\tEnum.PlaybackState.Completed", "1"}));
    // After completion the value stays at the goal.
    step(1.0f);
    EXPECT_EQ(takeLines(), (Lines {"1"}));
}

TEST_F(Tweens, TimingOfZeroTimeDelaysRepeatsAndReversal)
{
    // Four Frames tween side by side. zero takes no time, late waits 1 s before its 1 s run, back
    // goes up and down twice (the play plus one repeat, reversing), and forever keeps repeating.
    run("Timing", R"(
        local ts = game:GetService("TweenService")
        local function make(name, info)
            local f = Instance.new("Frame")
            f.BackgroundTransparency = 0
            local tw = ts:Create(f, info, {BackgroundTransparency = 1})
            tw.Completed:Connect(function() print(name, "done", f.BackgroundTransparency) end)
            tw:Play()
            return f
        end
        local zero = make("zero", TweenInfo.new(0))
        local late = make("late", TweenInfo.new(1, Enum.EasingStyle.Linear, nil, 0, false, 1))
        local back = make("back", TweenInfo.new(1, Enum.EasingStyle.Linear, nil, 1, true))
        local forever = make("forever", TweenInfo.new(1, Enum.EasingStyle.Linear, nil, -1))
        game:GetService("RunService").Heartbeat:Connect(function()
            print(late.BackgroundTransparency, back.BackgroundTransparency, forever.BackgroundTransparency)
        end)
    )");
    step(0.25f);
    // A zero Time completes in the first step, with its goal written, before Heartbeat prints.
    EXPECT_EQ(takeLines(), (Lines {"zero\tdone\t1", "0\t0.25\t0.25"}));
    step(0.25f);
    EXPECT_EQ(takeLines(), (Lines {"0\t0.5\t0.5"}));
    step(1.0f);
    // At 1.5 s, late is half-way through its run, back is half-way down from 1 and forever is
    // half-way into its second cycle.
    EXPECT_EQ(takeLines(), (Lines {"0.5\t0.5\t0.5"}));
    step(0.5f);
    // At 2 s, late completes; back is back at 0, and forever prints 0, the start of a new cycle,
    // not the goal.
    EXPECT_EQ(takeLines(), (Lines {"late\tdone\t1", "1\t0\t0"}));
    step(1.5f);
    EXPECT_EQ(takeLines(), (Lines {"1\t0.5\t0.5"}));
    step(0.5f);
    // back completes at 4 s, after two cycles up and down, and ends on the start value 0.
    EXPECT_EQ(takeLines(), (Lines {"back\tdone\t0", "1\t0\t0"}));
    step(10.25f);
    // At 14.25 s forever is still running, 0.25 into its fifteenth cycle.
    EXPECT_EQ(takeLines(), (Lines {"1\t0\t0.25"}));
}

TEST_F(Tweens, TextSwitchesWhenTheCurveReachesOne)
{
    // Text can't be interpolated, so it switches only once the curve value reaches 1. Back Out
    // passes 1 before the end (1.046 at 0.8 in the easing cases), so b has switched by 0.5 s while
    // the linear a waits for 1 s.
    run("Text", R"(
        local ts = game:GetService("TweenService")
        local a = Instance.new("TextLabel")
        local b = Instance.new("TextLabel")
        a.Text, b.Text = "from", "from"
        ts:Create(a, TweenInfo.new(1, Enum.EasingStyle.Linear), {Text = "to"}):Play()
        ts:Create(b, TweenInfo.new(1, Enum.EasingStyle.Back, Enum.EasingDirection.Out), {Text = "to"}):Play()
        game:GetService("RunService").Heartbeat:Connect(function() print(a.Text, b.Text) end)
    )");
    step(0.5f, 2);
    EXPECT_EQ(takeLines(), (Lines {"from\tto", "to\tto"}));
}

TEST_F(Tweens, CancelPauseAndReplay)
{
    // Cancel on a tween that never played still fires Completed with Cancelled, but not inside the
    // run: the line only appears with the first step's output.
    run("Cancel", R"(
        local p = workspace.Brick
        p.Transparency = 0
        local tw = game:GetService("TweenService"):Create(p, TweenInfo.new(2, Enum.EasingStyle.Linear), {Transparency = 1})
        tw.Completed:Connect(function(state) print(state) end)
        tw:Cancel()
        print("idle")
        tw:Play()
        local n = 0
        game:GetService("RunService").Heartbeat:Connect(function()
            n += 1
            if n == 2 then
                tw:Pause()
                tw:Pause()
                print(p.Transparency, tw.PlaybackState)
            elseif n == 3 then
                tw:Play()
            elseif n == 4 then
                print(p.Transparency, tw.PlaybackState)
            end
        end)
    )");
    EXPECT_EQ(takeLines(), (Lines {"idle"}));
    // Four 0.5 s steps. The second Heartbeat pauses at 1 s, where the 2 s tween has reached 0.5,
    // and the state then reads Completed; the repeated Pause adds no output. The replay adds
    // 0.5·(0.5/2) in one step: 0.625.
    step(0.5f, 4);
    // Play after Pause starts again from the current value, over the whole
    // duration.
    EXPECT_EQ(takeLines(), (Lines {"Enum.PlaybackState.Cancelled", "0.5\tEnum.PlaybackState.Completed",
                                   "0.625\tEnum.PlaybackState.Playing"}));
}

TEST_F(Tweens, ErrorsOfCreatePlayAndWrites)
{
    const std::string prefix = "local ts = game:GetService('TweenService') ";
    // Only parts and GUI objects may be targets, and workspace is neither.
    EXPECT_NE(errorOf(prefix + "ts:Create(workspace, TweenInfo.new(), {})")
                  .find("only parts and GUI objects can be tweened"),
              std::string::npos);
    // The second argument must be a TweenInfo and the third a goal table; each wrong or missing
    // one has its own message.
    EXPECT_NE(errorOf(prefix + "ts:Create(workspace.Brick, 1, {})").find("TweenInfo expected"), std::string::npos);
    EXPECT_NE(errorOf(prefix + "ts:Create(workspace.Brick, TweenInfo.new())").find("table expected"),
              std::string::npos);
    // A property the target lacks is reported by name by the time Play is called.
    EXPECT_NE(errorOf(prefix + "ts:Create(workspace.Brick, TweenInfo.new(), {Bogus = 1}):Play()")
                  .find("cannot tween Bogus: "),
              std::string::npos);

    // A write that fails stops that tween alone, without Completed.
    run("Writes", R"(
        local ts = game:GetService("TweenService")
        local p = workspace.Brick
        p.Transparency = 0
        local bad = ts:Create(p, TweenInfo.new(1), {Transparency = "x"})
        bad.Completed:Connect(function() print("bad done") end)
        bad:Play()
        local good = ts:Create(p, TweenInfo.new(1, Enum.EasingStyle.Linear), {Transparency = 1})
        good.Completed:Connect(function() print("good done", p.Transparency) end)
        good:Play()
        game:GetService("RunService").Heartbeat:Connect(function() print(bad.PlaybackState) end)
    )");
    // The bad tween writes its start value until the curve reaches the goal.
    step(0.5f);
    // The default Quad Out curve is still below 1 at 0.5 s, so the bad tween is still writing its
    // valid start value and nothing has stopped yet.
    EXPECT_EQ(outputCount("Tween stopped: "), 0);
    // Cleared so that the next step's output is counted alone.
    output.clear();
    step(0.5f);
    // The second step gives three lines: the stop message, good's Completed print and the
    // Heartbeat print of bad's state.
    ASSERT_EQ(output.size(), 3u);
    EXPECT_EQ(output[0], "Tween stopped: invalid argument #3 to '__newindex' (number expected, got string)");
    output.erase(output.begin());
    // bad's state reads Completed after it stopped, yet "bad done" never appears, while good
    // finishes at the same 1 s mark.
    EXPECT_EQ(takeLines(), (Lines {"good done\t1", "Enum.PlaybackState.Completed"}));
}

// A write's own script code cancels its tween or plays it again: the goals
// after it in that step are left as they stand, not written from what the
// tween no longer does.
TEST_F(Tweens, AWriteThatStopsOrReplaysItsTweenEndsThatStepsWrites)
{
    // The goals are written in the table's order, which the order they were
    // put in changes.
    const char* goalOrders[] = {
        "goals.Text = evil goals.Visible = false goals.ZIndex = 5",
        "goals.ZIndex = 5 goals.Visible = false goals.Text = evil",
    };
    // Each of the four runs pairs an action with a goal order. evil's __tostring runs when the
    // Text goal is written, prints what Visible and ZIndex hold at that moment and then cancels or
    // replays the tween.
    for (const char* action : {"tween:Cancel()", "tween:Play()"}) {
        for (const char* goals : goalOrders) {
            SCOPED_TRACE(std::string(action) + ", " + goals);
            // A fresh runtime for each run, so the label that Check finds is the only one.
            rebuild(recordingCallbacks());
            run("Writes", std::string(R"(
                local label = Instance.new("TextLabel", game.ReplicatedStorage)
                local tween
                local acted = false
                local evil = setmetatable({}, {__tostring = function()
                    if not acted then
                        acted = true
                        print(label.Visible, label.ZIndex)
                        )") + action + R"(
                    end
                    return "x"
                end})
                local goals = {}
                )" + goals + R"(
                tween = game:GetService("TweenService"):Create(label, TweenInfo.new(0), goals)
                tween:Play()
            )");
            // A zero-time tween writes its goals in its first step, so 0.1 s is enough.
            step(0.1f);
            const std::vector<std::string> seen = takeLines();
            // acted lets evil act only the first time it is turned into text, so exactly one line
            // is expected.
            ASSERT_EQ(seen.size(), 1u) << allOutput();
            run("Check", "local label = game.ReplicatedStorage.TextLabel print(label.Visible, label.ZIndex)");
            // Check must print what evil saw: goals ordered after Text were not written, and those
            // before it stay written.
            EXPECT_EQ(takeLines(), seen);
        }
    }
}

TEST_F(Tweens, EmptyGoalsCompleteAfterTheDuration)
{
    // A tween with no goals still waits out its 1 s duration before Completed fires.
    run("Empty", R"(
        local tw = game:GetService("TweenService"):Create(workspace.Brick, TweenInfo.new(1), {})
        tw.Completed:Connect(function() print("done") end)
        tw:Play()
    )");
    step(0.5f);
    // Half-way through, nothing has fired.
    EXPECT_TRUE(takeLines().empty());
    step(0.5f);
    EXPECT_EQ(takeLines(), (Lines {"done"}));
}

} // namespace
