// Scripts written to hurt the client: each must end in a clear script error
// or a harmless result, and leave the client, its frames and its character
// sound. These also run under AddressSanitizer and UBSan.
#include "script_fixture.h"

#include "script/script_runtime.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class HostileHealth : public ScriptFixture {
protected:
    HostileHealth()
    {
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.humanoidChanged = [this](int, const HumanoidState& state) { reports.push_back(state); };
        rebuild(callbacks);
        runtime->playerAdded(1, "Me", 1);
    }

    const HumanoidState& humanoid() { return runtime->players[1].humanoid; }

    std::vector<HumanoidState> reports;
};

bool isSound(const HumanoidState& state)
{
    return std::isfinite(state.health) && std::isfinite(state.maxHealth) && state.maxHealth >= 1.0f &&
           state.health >= 0.0f && state.health <= state.maxHealth;
}

TEST_F(HostileHealth, NonFiniteValuesAreRefusedAndNeverReachTheCharacter)
{
    struct Case {
        const char* statement;
        const char* error;
    };
    const Case cases[] = {
        {"h.MaxHealth = 0/0", "MaxHealth must be a finite number"},
        {"h.MaxHealth = math.huge", "MaxHealth must be a finite number"},
        {"h.MaxHealth = -math.huge", "MaxHealth must be a finite number"},
        {"h.Health = 0/0", "Health must be a finite number"},
        {"h.Health = math.huge", "Health must be a finite number"},
        {"h.Health = -math.huge", "Health must be a finite number"},
        {"h:TakeDamage(0/0)", "damage must be a finite number"},
        {"h:TakeDamage(math.huge)", "damage must be a finite number"},
        {"h:TakeDamage(-math.huge)", "damage must be a finite number"},
    };
    run("Watcher", "workspace.Me.Humanoid.Died:Connect(function() print('died') end)");
    for (const Case& c : cases) {
        output.clear();
        run("Test", std::string("local h = workspace.Me.Humanoid\n") + c.statement);
        EXPECT_TRUE(outputContains(std::string("Test:2: ") + c.error)) << c.statement << "\n" << allOutput();
        EXPECT_FALSE(outputContains("died")) << c.statement;
        EXPECT_EQ(humanoid().health, 100.0f) << c.statement;
        EXPECT_EQ(humanoid().maxHealth, 100.0f) << c.statement;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(HostileHealth, HugeFiniteValuesStayWithinZeroAndMaxHealth)
{
    run("Watcher", "workspace.Me.Humanoid.Died:Connect(function() print('died') end)");
    const char* statements[] = {
        "h.MaxHealth = 1e300", "h.Health = 1e300",  "h:TakeDamage(-1e300)", "h:TakeDamage(1e300)",
        "h.Health = -1e300",   "h.MaxHealth = -1e300", "h.MaxHealth = 2^1023", "h.Health = 2^63",
    };
    for (const char* statement : statements) {
        run("Test", std::string("local h = workspace.Me.Humanoid\n") + statement);
        EXPECT_TRUE(isSound(humanoid())) << statement << ": " << humanoid().health << " of " << humanoid().maxHealth;
    }
    EXPECT_FALSE(outputContains("Script error")) << allOutput();
    // Only the two falls to zero are deaths.
    EXPECT_EQ(outputCount("[Watcher] died"), 2) << allOutput();
    ASSERT_FALSE(reports.empty());
    for (const HumanoidState& report : reports)
        EXPECT_TRUE(isSound(report)) << report.health << " of " << report.maxHealth;
}

} // namespace
