// Touches between parts and characters, tools moving between a character and
// its Backpack, and what a server gives a player who joins.
#include "script_fixture.h"

#include "script/runtime_core.h"

#include <algorithm>

namespace {

// Fixture helpers for finding script objects by name and moving player 1's character.
class PlayersTools : public ScriptFixture {
protected:
    using Lines = std::vector<std::string>;

    // Returns the index of the first live object with this name, or -1; destroyed records are
    // skipped.
    int objectNamed(const std::string& name) const
    {
        for (int i = 0; i < int(runtime->core().objects.size()); ++i)
            if (runtime->core().objects[i].alive && runtime->core().objects[i].name == name)
                return i;
        return -1;
    }

    void moveCharacter(float x)
    {
        // Only player 1 is moved, and the step lets the runtime test touches at the new position.
        runtime->setPlayerPosition(1, {x, 0.0f, 0.0f});
        step(0.1f);
    }
};

TEST_F(PlayersTools, TouchesFireOncePerContactAgainstTheRotatedBounds)
{
    int pad = addPart("Pad");
    parts[pad].size = {4.0f, 1.0f, 4.0f};
    // With a 45° turn, the 4×4 pad's corners lie about 2.83 from its centre along X.
    parts[pad].rotation = {0.0f, 45.0f, 0.0f};
    // The runtime is rebuilt after the size and turn are set so it works from them.
    rebuild(recordingCallbacks());
    runtime->playerAdded(1, "Ann", 10);
    run("Touch", R"(
        local pad = workspace.Pad
        pad.Touched:Connect(function(hit) print("touched", hit.Name, hit.Parent.Name) end)
        pad.TouchEnded:Connect(function(hit) print("ended", hit.Name) end)
    )");
    // A player without a reported character is never touched.
    step(0.1f);
    EXPECT_TRUE(takeLines().empty());

    // The rotated pad reaches about 2.83 along X; the character 1, plus slack.
    moveCharacter(10.0f);
    // Entering from x = 10 to x = 4 fires a single Touched event.
    moveCharacter(4.0f);
    EXPECT_EQ(takeLines(), (Lines {"touched\tHumanoidRootPart\tAnn"}));
    moveCharacter(3.0f);
    // Moving within contact, even to the other side, fires nothing more.
    moveCharacter(-4.0f);
    EXPECT_TRUE(takeLines().empty());
    // By 4.2 the contact has ended, so TouchEnded fires once, and the step to 4.3 adds nothing.
    moveCharacter(4.2f);
    EXPECT_EQ(takeLines(), (Lines {"ended\tHumanoidRootPart"}));
    moveCharacter(4.3f);
    EXPECT_TRUE(takeLines().empty());
    // Coming back in counts as a new contact and fires Touched again.
    moveCharacter(0.0f);
    EXPECT_EQ(takeLines(), (Lines {"touched\tHumanoidRootPart\tAnn"}));

    // A destroyed part forgets its contacts without TouchEnded.
    runtime->core().destroyPart(pad);
    moveCharacter(20.0f);
    EXPECT_TRUE(takeLines().empty());
    // Both touch tables are emptied, so no contact is kept for the destroyed pad.
    EXPECT_TRUE(runtime->core().touching.empty());
    EXPECT_TRUE(runtime->core().touchingByPlayer.empty());
}

TEST_F(PlayersTools, ListenersAddedLaterAndPlayersLeaving)
{
    addPart("Wall");
    rebuild(recordingCallbacks());
    runtime->playerAdded(1, "Ann", 10);
    runtime->setPlayerPosition(1, {0.0f, 0.0f, 0.0f});
    // The character stands inside the wall, but with no listener no contact is recorded.
    step(0.1f);
    EXPECT_TRUE(runtime->core().touching.empty());

    // Listening while the character already stands inside fires at the next
    // step.
    run("Late", "workspace.Wall.Touched:Connect(function() print('touched') end)");
    EXPECT_TRUE(takeLines().empty());
    step(0.1f);
    EXPECT_EQ(takeLines(), (Lines {"touched"}));

    run("Ended", "workspace.Wall.TouchEnded:Connect(function() print('ended') end)");
    // Removing the player clears its contacts right away, so the next step has no TouchEnded to
    // fire.
    runtime->playerRemoving(1);
    EXPECT_TRUE(runtime->core().touching.empty());
    EXPECT_TRUE(runtime->core().touchingByPlayer.empty());
    step(0.1f);
    EXPECT_TRUE(takeLines().empty());
}

TEST_F(PlayersTools, EquippingKeepsOneToolInTheCharacter)
{
    std::vector<int> changed;
    ScriptCallbacks callbacks = recordingCallbacks();
    callbacks.toolChanged = [&changed](int playerId) { changed.push_back(playerId); };
    // The callbacks are moved into the server runtime; changed is a local captured by reference
    // and outlives it within this test.
    rebuild(std::move(callbacks), ScriptSide::Server);
    runtime->playerAdded(7, "Ann", 70);
    run("Tools", R"(
        local player = game:GetService("Players"):GetPlayers()[1]
        local function tool(name)
            local t = Instance.new("Tool")
            t.Name = name
            t.Parent = player.Backpack
            t.Equipped:Connect(function() print(name, "equipped") end)
            t.Unequipped:Connect(function() print(name, "unequipped") end)
            return t
        end
        local a, b = tool("A"), tool("B")
        local hum = player.Character.Humanoid
        hum:EquipTool(a)
        print("--")
        hum:EquipTool(b)
        print("--")
        hum:EquipTool(b)
        print("--")
        hum:UnequipTools()
        print(a.Parent.Name, b.Parent.Name)
    )");
    // Equipping B first unequips A, equipping B again prints nothing, and UnequipTools returns
    // both tools to the Backpack.
    EXPECT_EQ(takeLines(), (Lines {"A\tequipped", "--", "A\tunequipped", "B\tequipped", "--", "--",
                                   "B\tunequipped", "Backpack\tBackpack"}));
    // Every toolChanged report names player 7, and at least one was sent.
    EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [](int id) { return id == 7; }));
    EXPECT_FALSE(changed.empty());

    // The tool key swaps a held tool; other players' tools and unknown
    // players are left alone.
    const int a = objectNamed("A");
    ASSERT_GE(a, 0);
    // A is in the Backpack, so the key equips it into the Character.
    runtime->toolAction(7, a);
    EXPECT_EQ(runtime->core().objects[a].parent.kind, script::Character);
    // Player 8 does not own A and 999 is not an object, so neither call changes where A is.
    runtime->toolAction(8, a);
    runtime->toolAction(7, 999);
    EXPECT_EQ(runtime->core().objects[a].parent.kind, script::Character);
    // A second press by the owner puts A back in the Backpack.
    runtime->toolAction(7, a);
    EXPECT_EQ(runtime->core().objects[a].parent.kind, script::Backpack);
    EXPECT_EQ(takeLines(), (Lines {"A\tequipped", "A\tunequipped"}));
    EXPECT_NE(errorOf("game:GetService('Players'):GetPlayers()[1].Character.Humanoid:EquipTool(workspace)")
                  .find("EquipTool expects a Tool"),
              std::string::npos);
}

TEST_F(PlayersTools, JoiningPlayersGetStarterToolsAndTheSmallestTeam)
{
    rebuild(recordingCallbacks(), ScriptSide::Server);
    // Red and Blue can be auto-assigned and Closed cannot. The Sword in StarterPack is given to
    // each joining player's Backpack before PlayerAdded prints.
    run("Setup", R"(
        local teams = game:GetService("Teams")
        for _, name in {"Red", "Blue"} do
            local t = Instance.new("Team")
            t.Name = name
            t.Parent = teams
        end
        local closed = Instance.new("Team")
        closed.Name = "Closed"
        closed.AutoAssignable = false
        closed.Parent = teams
        local sword = Instance.new("Tool")
        sword.Name = "Sword"
        sword.Parent = game:GetService("StarterPack")
        game:GetService("Players").PlayerAdded:Connect(function(p)
            print(p.Name, p.Team.Name, #p.Backpack:GetChildren(), p.Backpack:GetChildren()[1].Name)
        end)
    )");
    runtime->playerAdded(1, "Ann", 10);
    runtime->playerAdded(2, "Bob", 20);
    runtime->playerAdded(3, "Cid", 30);
    // Each joiner goes to the smallest auto-assignable team: Ann to Red, Bob to Blue, then Cid to
    // Red once the two are tied, and Closed is never picked.
    EXPECT_EQ(takeLines(), (Lines {"Ann\tRed\t1\tSword", "Bob\tBlue\t1\tSword", "Cid\tRed\t1\tSword"}));
}

} // namespace
