// The members of services, players, characters, humanoids and root parts,
// read and written on client and server runtimes.
#include "script_fixture.h"

#include "script/runtime_core.h"

namespace {

// Fixture that records what the runtime reports to its host: each humanoid change as an id with
// its health, each character move as an id with a position, and a count of object changes, so
// tests can check what crossed over after a script runs.
class BuiltinMembers : public ScriptFixture {
protected:
    // Tests start on a client runtime; the server tests call useRuntime again before adding any
    // players.
    BuiltinMembers() { useRuntime(ScriptSide::Client); }

    // Extends recordingCallbacks() with three recorders and rebuilds on the given side. The
    // recorded fields are not cleared here, so anything recorded before a switch of side stays in
    // them.
    void useRuntime(ScriptSide side)
    {
        ScriptCallbacks callbacks = recordingCallbacks();
        // Only the id and health are kept, which is enough for the count the client test checks.
        callbacks.humanoidChanged = [this](int id, const HumanoidState& state) {
            humanoidReports.push_back({id, state.health});
        };
        callbacks.moveCharacter = [this](int id, const glm::vec3& position) { moves.push_back({id, position}); };
        callbacks.objectsChanged = [this]() { ++objectReports; };
        rebuild(callbacks, side);
    }

    std::vector<std::pair<int, float>> humanoidReports;
    std::vector<std::pair<int, glm::vec3>> moves;
    int objectReports = 0;
};

TEST_F(BuiltinMembers, ServicesHandOutTheirMembers)
{
    EXPECT_EQ(printed(R"(
        print(game.Workspace == workspace, game.Players == game:GetService("Players"), game.ReplicatedStorage.Name)
        local players = game:GetService("Players")
        print(players.LocalPlayer, players.PlayerAdded == players.PlayerAdded)
        print(#game:GetService("Teams"):GetTeams())
    )"),
              (std::vector<std::string> {"true\ttrue\tReplicatedStorage", "nil\ttrue", "0"}));
    // After these two joins, LocalPlayer reads as Me, the first added, whose third argument shows
    // as UserId 42; Other's PlayerGui reads nil while Me's does not.
    runtime->playerAdded(1, "Me", 42);
    runtime->playerAdded(2, "Other", 43);
    EXPECT_EQ(printed(R"(
        local me = game.Players.LocalPlayer
        print(me.Name, me.UserId, me.DisplayName, me.Neutral, me.Team)
        print(me.Character == workspace.Me, me.Backpack.Parent == me, me.PlayerGui ~= nil)
        print(game.Players.Other.PlayerGui)
        local character = me.Character
        print(character.Humanoid.Parent == character, character.PrimaryPart == character.HumanoidRootPart)
    )"),
              (std::vector<std::string> {"Me\t42\tMe\ttrue\tnil", "true\ttrue\ttrue", "nil", "true\ttrue"}));
}

TEST_F(BuiltinMembers, ChainsFromTheObjectGlobalsAreReadWhenTheyRun)
{
    // The first print runs before any player exists and sees nil. After wait(0.1) the same chain
    // is read again and now finds Me, so the value is looked up when the line runs, not when the
    // script started.
    run("Waiter", R"(
        print(game.Players.LocalPlayer)
        wait(0.1)
        print(game.Players.LocalPlayer, workspace.Me.Humanoid.Health)
    )");
    runtime->playerAdded(1, "Me", 1);
    // 0.2 seconds passes the 0.1 second wait, so Waiter resumes exactly once.
    step(0.2f);
    EXPECT_EQ(output, (std::vector<std::string> {"[Waiter] nil", "[Waiter] Me\t100"}));
}

TEST_F(BuiltinMembers, HeartbeatAndSteppedAreOneEvent)
{
    // Heartbeat and Stepped compare equal as one event, while RenderStepped stays a separate one.
    EXPECT_EQ(printed(R"(
        local run = game:GetService("RunService")
        print(run.Heartbeat == run.Stepped, run.RenderStepped == run.Heartbeat)
    )"),
              (std::vector<std::string> {"true\tfalse"}));
}

TEST_F(BuiltinMembers, HumanoidsAndRootPartsReadThePlayer)
{
    runtime->playerAdded(1, "Me", 1);
    // The root part's Position and CFrame come from this call. With no turn set, LookVector prints
    // as -0, -0, -1, and Size is fixed at 2, 5, 1.
    runtime->setPlayerPosition(1, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(printed(R"(
        local h = workspace.Me.Humanoid
        print(h.Health, h.MaxHealth, h.WalkSpeed, h.JumpPower)
        local root = workspace.Me.HumanoidRootPart
        print(root.Position, root.CFrame.Position, root.CFrame.LookVector, root.Size)
    )"),
              (std::vector<std::string> {"100\t100\t20\t12", "1, 2, 3\t1, 2, 3\t-0, -0, -1\t2, 5, 1"}));
}

TEST_F(BuiltinMembers, AClientChangesOnlyItsOwnHumanoidsHealth)
{
    runtime->playerAdded(1, "Me", 1);
    runtime->playerAdded(2, "Other", 2);
    // Traced: MaxHealth 0 reads back as 1 with Health 1; MaxHealth 50 then Health 80 reads 50;
    // Health -5 fires Died once and health then reads 50.
    EXPECT_EQ(printed(R"(
        local h = workspace.Me.Humanoid
        local died = 0
        h.Died:Connect(function() died += 1 end)
        h.MaxHealth = 0
        print(h.MaxHealth, h.Health)
        h.MaxHealth = 50
        h.Health = 80
        print(h.Health)
        h.Health = -5
        print(h.Health, died)
    )"),
              (std::vector<std::string> {"1\t1", "50", "50\t1"}));
    // MaxHealth 0, MaxHealth 50, Health 80 and Health -5 each reach the host.
    EXPECT_EQ(humanoidReports.size(), 4u);
    // A statement run on its own, with the exact error text errorOf must return for it.
    struct Case {
        const char* statement;
        const char* error;
    };
    const Case cases[] = {
        {"workspace.Me.Humanoid.WalkSpeed = 50",
         "set WalkSpeed from a server Script (the server checks movement against its own values)"},
        {"workspace.Me.Humanoid.JumpPower = 50",
         "set JumpPower from a server Script (the server checks movement against its own values)"},
        {"workspace.Other.Humanoid.Health = 1", "a LocalScript can only change its own Humanoid"},
        {"workspace.Me.Humanoid.Health = 'x'", "invalid argument #3 to '__newindex' (number expected, got string)"},
        {"workspace.Me.Humanoid.Sit = 1", "Sit is not a settable property of Humanoid"},
        {"workspace.Me.HumanoidRootPart.Position = Vector3.one",
         "move characters from a server Script (the server undoes moves made on the client)"},
        {"workspace.Me.HumanoidRootPart.Size = Vector3.one", "cannot set Size on Part"},
        {"game.Players.Me.Neutral = true", "teams can only be changed by server Scripts"},
        {"game.Players.Me.UserId = 5", "cannot set UserId on Player"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.statement), c.error) << c.statement;
    // The refused change to Other's health left it at 100, and no refused root-part write reached
    // the host as a move.
    EXPECT_EQ(runtime->core().players[2].humanoid.health, 100.0f);
    EXPECT_TRUE(moves.empty());
}

TEST_F(BuiltinMembers, AServerMovesCharactersAndSetsMovementAndTeams)
{
    // On the server, WalkSpeed 500 reads back as 200 and JumpPower -3 as 0, and setting the root
    // part's CFrame sends exactly one move, to 4, 5, 6.
    useRuntime(ScriptSide::Server);
    runtime->playerAdded(3, "Guest", 3);
    // Both objects are made with no parent; they are placed below, so game.Teams.Red and
    // workspace.NotATeam resolve only after that.
    int team = runtime->core().createObject("Team", "Red");
    int folder = runtime->core().createObject("Folder", "NotATeam");
    EXPECT_EQ(printed(R"(
        local guest = game.Players.Guest
        local h = workspace.Guest.Humanoid
        h.WalkSpeed = 500
        h.JumpPower = -3
        print(h.WalkSpeed, h.JumpPower)
        workspace.Guest.HumanoidRootPart.CFrame = CFrame.new(4, 5, 6)
        print(workspace.Guest.HumanoidRootPart.Position)
    )"),
              (std::vector<std::string> {"200\t0", "4, 5, 6"}));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].second, glm::vec3(4.0f, 5.0f, 6.0f));

    runtime->core().objects[folder].parent = {script::Workspace, 0, 0};
    runtime->core().objects[team].parent = {script::Teams, 0, 0};
    // Reset so that only the team script's changes are counted.
    objectReports = 0;
    // Setting Team makes Neutral false, and Neutral = true clears Team. A Folder or workspace
    // given as Team raises with its script line, Test:7 and Test:8.
    EXPECT_EQ(printed(R"(
        local guest = game.Players.Guest
        guest.Team = game.Teams.Red
        print(guest.Team.Name, guest.Neutral)
        guest.Neutral = false
        print(guest.Team.Name)
        print(pcall(function() guest.Team = workspace.NotATeam end))
        print(pcall(function() guest.Team = workspace end))
        guest.Neutral = true
        print(guest.Team, guest.Neutral)
    )"),
              (std::vector<std::string> {"Red\tfalse", "Red", "false\tTest:7: Team must be a Team or nil",
                                         "false\tTest:8: Team must be a Team or nil", "nil\ttrue"}));
    // Two of the five assignments raise; the script's changes are expected to give three object
    // reports.
    EXPECT_EQ(objectReports, 3);
}

TEST_F(BuiltinMembers, APlayerWhoLeftRaisesForEveryMember)
{
    runtime->playerAdded(1, "Me", 1);
    // Keeper and Keeper2 take their references while Me is present, then wait past the leave so
    // that every read and write happens on stale objects.
    run("Keeper", R"(
        local me = game.Players.Me
        local character = me.Character
        wait(0.1)
        for _, f in ipairs({function() return me.UserId end, function() return character.Humanoid end,
                            function() return character.Humanoid end}) do
            print(select(2, pcall(f)))
        end
    )");
    run("Keeper2", R"(
        local h = workspace.Me.Humanoid
        local root = workspace.Me.HumanoidRootPart
        wait(0.1)
        print(select(2, pcall(function() return h.Health end)))
        print(select(2, pcall(function() h.Health = 5 end)))
        print(select(2, pcall(function() return root.Position end)))
    )");
    runtime->playerRemoving(1);
    step(0.2f);
    // Three pcalls in each script, six in all, are each expected to print the player-has-left
    // error.
    EXPECT_EQ(outputCount("player has left the game"), 6) << allOutput();
}

} // namespace
