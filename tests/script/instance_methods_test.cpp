// The methods of services, parts, objects, players and humanoids, with Clone
// and Destroy and what they do to the world's parts and bodies.
#include "script_fixture.h"

#include "script/enums.h"
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "world/physics_body.h"

namespace {

// The fixture uses a client runtime by default. Changed part indices and kick requests are
// recorded in order, and only the D key reads as held.
class InstanceMethods : public ScriptFixture {
protected:
    InstanceMethods()
    {
        // Floor is enlarged to a 20 x 1 x 20 slab, so its top face is at y = 0.5.
        floor = addPart("Floor");
        parts[floor].size = {20.0f, 1.0f, 20.0f};
        // The part is removed from the physics world and added back after the size change, so its
        // body is rebuilt from the new size.
        physics.removePart(&parts[floor]);
        physics.addPart(&parts[floor]);
        useRuntime(ScriptSide::Client);
    }

    // Rebuilding replaces the runtime, so tests that switch sides call this again after
    // construction.
    void useRuntime(ScriptSide side)
    {
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.partChanged = [this](int index) { changed.push_back(index); };
        callbacks.kickPlayer = [this](int id, const std::string& message) { kicks.push_back({id, message}); };
        // Only the D key reads as held. This lets IsKeyDown(Enum.KeyCode.D) answer true and
        // IsKeyDown("A") answer false.
        callbacks.isKeyDown = [](int keyCode) { return keyCode == enumItemIndex(KeyCode, "D"); };
        rebuild(callbacks, side);
    }

    // A part the simulation moves, high above the floor.
    int addFallingPart(const std::string& name)
    {
        // The body is removed before the part is unanchored and lifted, then added again, so the
        // new body is built dynamic at y = 20. ImpulsesMoveOnlyFallingParts asserts
        // BodyType::Dynamic.
        int index = addPart(name);
        physics.removePart(&parts[index]);
        parts[index].anchored = false;
        parts[index].position = {0.0f, 20.0f, 0.0f};
        physics.addPart(&parts[index]);
        return index;
    }

    int floor = 0;
    std::vector<int> changed;
    std::vector<std::pair<int, std::string>> kicks;
};

TEST_F(InstanceMethods, ServiceQueries)
{
    // Five is added before Two. GetPlayers then lists Two first, so the order it returns is not
    // the order of joining.
    runtime->playerAdded(5, "Five", 5);
    runtime->playerAdded(2, "Two", 2);
    EXPECT_EQ(printed(R"(
        print(game:GetService("Workspace") == workspace, game:GetService("Teams").Name)
        print(select(2, pcall(game.GetService, game, "DataModel")))
        local run = game:GetService("RunService")
        print(run:IsClient(), run:IsServer(), run:IsStudio())
        local players = game:GetService("Players")
        local list = players:GetPlayers()
        print(#list, list[1].Name, list[2].Name)
        print(players:GetPlayerFromCharacter(workspace.Five) == players.Five, players:GetPlayerFromCharacter(workspace))
        local input = game:GetService("UserInputService")
        print(input:IsKeyDown(Enum.KeyCode.D), input:IsKeyDown("A"))
        print(select(2, pcall(function() game:GetService("Chat"):Broadcast("hi") end)))
        print(select(2, pcall(function() players.Two:Kick("bye") end)))
    )"),
              (std::vector<std::string> {
                  "true\tTeams",
                  "'DataModel' is not a supported service",
                  "true\tfalse\tfalse",
                  "2\tTwo\tFive",
                  "true\tnil",
                  "true\tfalse",
                  "Test:12: Chat:Broadcast is only available to server scripts",
                  "Test:13: Kick is only available to server scripts",
              }));
    EXPECT_TRUE(kicks.empty());
}

TEST_F(InstanceMethods, AServerBroadcastsKicksAndMovesCharacters)
{
    // The server side is needed here, because Broadcast, Kick and character moves raise from the
    // client.
    useRuntime(ScriptSide::Server);
    runtime->playerAdded(2, "Two", 2);
    // MoveTo and PivotTo both place HumanoidRootPart. The rotation in PivotTo leaves the printed
    // position at 4, 5, 6.
    EXPECT_EQ(printed(R"(
        local run = game:GetService("RunService")
        print(run:IsClient(), run:IsServer(), run:IsStudio())
        game:GetService("Chat"):Broadcast(string.rep("a", 300))
        game.Players.Two:Kick("bye")
        game.Players.Two:Kick()
        workspace.Two:MoveTo(Vector3.new(1, 2, 3))
        print(workspace.Two.HumanoidRootPart.Position)
        workspace.Two:PivotTo(CFrame.new(4, 5, 6) * CFrame.Angles(1, 0, 0))
        print(workspace.Two.HumanoidRootPart.Position)
    )"),
              (std::vector<std::string> {"false\ttrue\tfalse", "1, 2, 3", "4, 5, 6"}));
    ASSERT_EQ(chat.size(), 1u);
    // The 300-character broadcast reaches the host cut to its first 200 characters.
    EXPECT_EQ(chat[0], std::string(200, 'a'));
    // Kick with no argument passes an empty message, in call order after "bye".
    EXPECT_EQ(kicks, (std::vector<std::pair<int, std::string>> {{2, "bye"}, {2, ""}}));
}

TEST_F(InstanceMethods, FindFirstChildVariantsMatchNamesAndClassesExactly)
{
    // Lamp and lamp differ only in case. floor + 1 is Lamp, the next part added, so Bulb is a
    // grandchild of Floor.
    addPart("Lamp", floor);
    addPart("lamp", floor);
    addPart("Bulb", floor + 1);
    // FindFirstChild is case-sensitive and does not search grandchildren, so "LAMP" and "Bulb"
    // give nil. "BasePart" does not match a Part by class. FindFirstChild("Fresh") on
    // ReplicatedStorage yields a RemoteEvent and returns the same one twice, while workspace
    // yields nil.
    EXPECT_EQ(printed(R"(
        local floor = workspace.Floor
        print(floor:FindFirstChild("lamp") == floor.lamp, floor:FindFirstChild("Bulb"), floor:FindFirstChild("LAMP"))
        print(floor:FindFirstChildWhichIsA("BasePart"), floor:FindFirstChildOfClass("Part").Name)
        local names = {}
        for _, child in ipairs(floor:GetChildren()) do table.insert(names, child.Name) end
        print(table.concat(names, " "))
        local remote = game.ReplicatedStorage:FindFirstChild("Fresh")
        print(remote.ClassName, remote == game.ReplicatedStorage:FindFirstChild("Fresh"), workspace:FindFirstChild("Fresh"))
    )"),
              (std::vector<std::string> {"true\tnil\tnil", "nil\tLamp", "Lamp lamp", "RemoteEvent\ttrue\tnil"}));
}

TEST_F(InstanceMethods, RaycastFindsTheNearestPart)
{
    // The ray starts at y = 10 and reaches the top face at y = 0.5, so the distance is 9.5. An
    // upward ray, a zero direction, a NaN direction and a 5-unit ray that stops short of 9.5 all
    // give nil. A number in place of the direction raises.
    EXPECT_EQ(printed(R"(
        local hit = workspace:Raycast(Vector3.new(1, 10, 2), Vector3.new(0, -20, 0))
        print(hit.Instance == workspace.Floor, hit.Position, (hit.Normal - Vector3.yAxis).Magnitude < 1e-5, hit.Distance)
        print(workspace:Raycast(Vector3.new(1, 10, 2), Vector3.new(0, 20, 0)))
        print(workspace:Raycast(Vector3.new(1, 10, 2), Vector3.zero))
        print(workspace:Raycast(Vector3.new(1, 10, 2), Vector3.new(0/0, 0/0, 0/0)))
        print(workspace:Raycast(Vector3.new(1, 10, 2), Vector3.new(0, -5, 0)))
        print(select(2, pcall(workspace.Raycast, workspace, Vector3.zero, 5)))
    )"),
              (std::vector<std::string> {
                  "true\t1, 0.5, 2\ttrue\t9.5",
                  "nil",
                  "nil",
                  "nil",
                  "nil",
                  "invalid argument #3 to 'Raycast' (Vector3 expected, got number)",
              }));
}

TEST_F(InstanceMethods, ImpulsesMoveOnlyFallingParts)
{
    int ball = addFallingPart("Ball");
    // The ball's body has mass 1, so an impulse of 10 upward should give a velocity of exactly 10.
    ASSERT_EQ(bodyType(physics.bodyOf(&parts[ball])), BodyType::Dynamic);
    EXPECT_EQ(bodyMass(physics.bodyOf(&parts[ball])), 1.0f);
    // The anchored Floor ignores impulses, and its "not read" argument raises nothing. Both
    // Velocity reads show that only the ball moved.
    EXPECT_EQ(printed(R"(
        workspace.Ball:ApplyImpulse(Vector3.new(0, 10, 0))
        workspace.Floor:ApplyImpulse(Vector3.new(0, 10, 0))
        workspace.Floor:ApplyImpulse("not read")
        print(workspace.Ball.Velocity, workspace.Floor.Velocity)
    )"),
              (std::vector<std::string> {"0, 10, 0\t0, 0, 0"}));
    EXPECT_EQ(linearVelocity(physics.bodyOf(&parts[ball])), glm::vec3(0.0f, 10.0f, 0.0f));
}

TEST_F(InstanceMethods, APartsCloneStartsOutOfTheWorldAtTheBodysPlace)
{
    int ball = addFallingPart("Ball");
    for (int i = 0; i < 20; ++i)
        physics.step(1.0f / 60.0f);
    const float fallenY = bodyPosition(physics.bodyOf(&parts[ball])).y;
    ASSERT_LT(fallenY, 19.9f);
    const size_t before = parts.size();
    // A clone has no parent and is not the original. Parenting it to workspace must bring it into
    // the world.
    EXPECT_EQ(printed(R"(
        local copy = workspace.Ball:Clone()
        print(copy.Name, copy.Parent, copy == workspace.Ball)
        copy.Parent = workspace
        print(copy.Parent == workspace)
    )"),
              (std::vector<std::string> {"Ball\tnil\tfalse", "true"}));
    // Cloning appends exactly one part record. The copy gets a body of its own rather than sharing
    // the original's.
    ASSERT_EQ(parts.size(), before + 1);
    EXPECT_FLOAT_EQ(parts.back().position.y, fallenY);
    EXPECT_FALSE(parts.back().destroyed);
    EXPECT_NE(physics.bodyOf(&parts.back()), nullptr);
    EXPECT_NE(physics.bodyOf(&parts.back()), physics.bodyOf(&parts[ball]));
}

TEST_F(InstanceMethods, PartClonesStopAtThePartLimit)
{
    // Default parts pad the list up to kScriptPartLimit, so the next clone is one over the limit.
    while (int(parts.size()) < kScriptPartLimit)
        parts.emplace_back();
    EXPECT_EQ(errorOf("workspace.Floor:Clone()"), "part limit reached (480)");
    // The failed clone must not have appended a part.
    EXPECT_EQ(int(parts.size()), kScriptPartLimit);
}

TEST_F(InstanceMethods, DestroyingAPartTakesItsSubtreeAndLocksIt)
{
    int lamp = addPart("Lamp", floor);
    int bulb = addPart("Bulb", lamp);
    const int bodies = physics.bodyCount();
    // Destroy and Clone are saved as plain functions, then called on workspace and game, which
    // refuse them. The StringValue under Lamp goes with Floor's subtree, so both its Parent and a
    // Clone of it fail. Calling Destroy twice on Floor raises nothing.
    EXPECT_EQ(printed(R"(
        local floor = workspace.Floor
        local destroy, clone = floor.Destroy, floor.Clone
        local value = Instance.new("StringValue", floor.Lamp)
        floor:Destroy()
        floor:Destroy()
        print(floor.Parent, value.Parent, workspace:FindFirstChild("Floor"))
        print(select(2, pcall(function() floor.Parent = workspace end)))
        print(select(2, pcall(function() return value:Clone() end)))
        print(select(2, pcall(function() destroy(workspace) end)))
        print(select(2, pcall(function() clone(game) end)))
    )"),
              (std::vector<std::string> {
                  "nil\tnil\tnil",
                  "Test:8: the Parent of Floor is locked because it was destroyed",
                  "Test:9: instance has been destroyed",
                  "Test:10: Workspace cannot be destroyed",
                  "Test:11: DataModel cannot be cloned",
              }));
    for (int index : {floor, lamp, bulb}) {
        EXPECT_TRUE(parts[index].destroyed);
        EXPECT_EQ(physics.bodyOf(&parts[index]), nullptr);
    }
    EXPECT_EQ(physics.bodyCount(), bodies - 3);
    // The part reports arrive once per part, parent before child, and the second Destroy adds
    // none.
    EXPECT_EQ(changed, (std::vector<int> {floor, lamp, bulb}));
}

// A second Destroy raises nothing and tells the host nothing, whatever was
// destroyed and however it went.
TEST_F(InstanceMethods, DestroyingTwiceIsHarmlessForEveryKind)
{
    // Makers cover both unparented and parented objects, clones, an object destroyed through its
    // parent, a tool held by a character, a playing sound and a team a player belongs to.
    std::vector<std::string> makers = {
        "Instance.new('Part')",
        "Instance.new('Part', workspace)",
        "workspace.Brick",
        "workspace.Brick:Clone()",
        "Instance.new('Folder')",
        "(function() local f = Instance.new('Folder', workspace) Instance.new('Part', f) return f:Clone() end)()",
        "(function() local f = Instance.new('Folder', workspace) local v = Instance.new('IntValue', f) "
        "f:Destroy() return v end)()",
        "(function() local t = Instance.new('Tool') Instance.new('Part', t) t.Parent = workspace.Me return t end)()",
        "(function() local s = Instance.new('Sound', workspace) s.Playing = true return s end)()",
        "(function() local t = Instance.new('Team', game.Teams) game.Players.Me.Team = t return t end)()",
    };
    // Every listed class is also made parented to workspace, so each kind takes its own Destroy
    // path.
    for (const char* className :
         {"Folder", "IntValue", "NumberValue", "StringValue", "BoolValue", "RemoteEvent", "RemoteFunction",
          "ClickDetector", "Sound", "Tool", "Team", "ScreenGui", "Frame", "TextLabel", "TextButton", "TextBox",
          "ImageLabel", "ImageButton", "UIListLayout", "UIGridLayout", "UIPadding", "UICorner", "UIStroke"})
        makers.push_back(std::string("Instance.new('") + className + "', workspace)");

    // What the host has heard, and had heard at each print.
    int notices = 0;
    // Each print records how many notices the host had heard at that moment.
    std::vector<int> noticesAtPrint;
    // These callbacks start from a default ScriptCallbacks rather than the recording ones, so
    // every hook that would report a destroy counts into notices.
    ScriptCallbacks callbacks;
    callbacks.output = [&](const std::string& line, uint64_t) {
        output.push_back(line);
        noticesAtPrint.push_back(notices);
    };
    callbacks.partChanged = [&](int) { ++notices; };
    callbacks.objectsChanged = [&] { ++notices; };
    callbacks.toolChanged = [&](int) { ++notices; };
    callbacks.playSound = [&](const ScriptSoundEvent&) { ++notices; };
    callbacks.stopSound = [&](int) { ++notices; };
    for (const std::string& maker : makers) {
        // A server runtime, which may change teams too.
        addPart("Brick");
        // The runtime is rebuilt for each maker, so one maker's destroyed objects cannot affect
        // the next.
        rebuild(callbacks, ScriptSide::Server);
        runtime->playerAdded(1, "Me", 1);
        output.clear();
        noticesAtPrint.clear();
        run("Test", "local x = " + maker + R"(
            local destroy = x.Destroy
            x:Destroy()
            print(pcall(function() x:Destroy() end))
            print(pcall(destroy, x))
            print(x.Parent)
        )");
        // The output shows that neither the method call nor the saved function raised, and that
        // the Parent stays nil.
        EXPECT_EQ(output, (std::vector<std::string> {"[Test] true", "[Test] true", "[Test] nil"})) << maker;
        ASSERT_EQ(noticesAtPrint.size(), 3u) << maker;
        // The first print comes after the second Destroy has already run. Comparing it with the
        // third print shows that the call through the saved function added no notices.
        EXPECT_EQ(noticesAtPrint[2], noticesAtPrint[0]) << maker;
    }
    // The callbacks count into this frame's locals.
    rebuild(recordingCallbacks());
}

TEST_F(InstanceMethods, ObjectClonesCopyChildrenAndOwnedParts)
{
    // The copy has no parent and keeps the name and all three children. Those children are new
    // objects, not the originals. A Tool's part is cloned with it. Destroying the original folder
    // leaves the copy whole.
    EXPECT_EQ(printed(R"(
        local folder = Instance.new("Folder", workspace)
        folder.Name = "Kit"
        local label = Instance.new("StringValue", folder)
        label.Name = "Label"
        for i = 1, 2 do
            local p = Instance.new("Part")
            p.Name = "Brick" .. i
            p.Parent = folder
        end
        local copy = folder:Clone()
        print(copy.Parent, copy.Name, #copy:GetChildren())
        local names = {}
        for _, child in ipairs(copy:GetChildren()) do table.insert(names, child.Name .. ":" .. child.ClassName) end
        table.sort(names)
        print(table.concat(names, " "))
        print(copy.Label == label, copy.Label.Name, copy.Brick1 == folder.Brick1)
        local tool = Instance.new("Tool")
        Instance.new("Part").Parent = tool
        local toolCopy = tool:Clone()
        print(#toolCopy:GetChildren())
        folder:Destroy()
        print(copy.Label.ClassName, copy.Brick2.Parent == copy)
    )"),
              (std::vector<std::string> {
                  "nil\tKit\t3",
                  "Brick1:Part Brick2:Part Label:StringValue",
                  "false\tLabel\tfalse",
                  "1",
                  "StringValue\ttrue",
              }));
    // Two bricks in the folder, their two copies, the tool's part and its copy.
    int inWorld = 0, toolParts = 0;
    // partOwners pairs each owned part index with its owning object. The Tool's part and its copy
    // stay out of the world, while each other surviving part must hold a body.
    for (const auto& [partIndex, owner] : runtime->core().partOwners) {
        if (runtime->core().objects[owner].className == "Tool") {
            ++toolParts;
            EXPECT_TRUE(parts[partIndex].destroyed);
        } else if (!parts[partIndex].destroyed) {
            ++inWorld;
            EXPECT_NE(physics.bodyOf(&parts[partIndex]), nullptr);
        }
    }
    // Exactly two non-tool parts survive, because the originals in the folder went with
    // folder:Destroy().
    EXPECT_EQ(inWorld, 2);
    EXPECT_EQ(toolParts, 2);
}

TEST_F(InstanceMethods, ObjectClonesStopAtTheObjectLimit)
{
    // Full is parented to workspace, so the script can reach it by name.
    int folder = runtime->core().createObject("Folder", "Full");
    runtime->core().objects[folder].parent = {script::Workspace, 0, 0};
    // createObject returns a negative number once the table is full, so this loop fills it to
    // kObjectLimit.
    while (runtime->core().createObject("Folder", "Filler") >= 0) {
    }
    EXPECT_EQ(errorOf("workspace.Full:Clone()"), "instance limit reached");
    // The failed clone must leave the table exactly full, with no partial copy added.
    EXPECT_EQ(int(runtime->core().objects.size()), kObjectLimit);
}

TEST_F(InstanceMethods, HumanoidDamageAndTools)
{
    runtime->playerAdded(1, "Me", 1);
    runtime->playerAdded(2, "Other", 2);
    // TakeDamage(30) takes Health from 100 to 70. A negative amount heals, but only back up to
    // 100. On the client, only the local player's humanoid can be damaged, EquipTool rejects
    // anything that is not a Tool, and MoveTo raises. Equipping a tool parents it to the
    // character.
    EXPECT_EQ(printed(R"(
        local h = workspace.Me.Humanoid
        h:TakeDamage(30)
        print(h.Health)
        h:TakeDamage(-500)
        print(h.Health)
        print(select(2, pcall(function() workspace.Other.Humanoid:TakeDamage(1) end)))
        print(select(2, pcall(function() h:EquipTool(workspace) end)))
        print(select(2, pcall(function() h:EquipTool(Instance.new("Folder")) end)))
        print(select(2, pcall(function() workspace.Me:MoveTo(Vector3.one) end)))
        local tool = Instance.new("Tool")
        h:EquipTool(tool)
        print(tool.Parent == workspace.Me)
    )"),
              (std::vector<std::string> {
                  "70",
                  "100",
                  "Test:7: a LocalScript can only change its own Humanoid",
                  "Test:8: EquipTool expects a Tool",
                  "Test:9: EquipTool expects a Tool",
                  "Test:10: move characters from a server Script (the server undoes moves made on the client)",
                  "true",
              }));
    // Other leaves before the next statements run. A dot call with the humanoid reached through
    // Character, and a lookup up its parent chain, must still finish without an error.
    runtime->playerRemoving(2);
    EXPECT_EQ(errorOf("workspace.Me.Humanoid.TakeDamage(game.Players.Me.Character.Humanoid, 1) "
                      "local h = workspace.Me.Humanoid; h.Parent.Parent:FindFirstChild('x')"),
              "");
}

TEST_F(InstanceMethods, DebrisDestroysItemsThatStillHaveAParent)
{
    // Floor gets a 0.5 s lifetime. kept is added with no lifetime.
    run("Debris", R"(
        local kept = Instance.new("Folder", workspace)
        kept.Name = "Kept"
        game:GetService("Debris"):AddItem(workspace.Floor, 0.5)
        game:GetService("Debris"):AddItem(kept)
    )");
    // Two steps of 0.2 s reach 0.4 s, which is short of 0.5, so Floor must survive.
    step(0.2f, 2);
    EXPECT_FALSE(parts[floor].destroyed);
    // The third step passes 0.5 s, so Floor is destroyed. kept, given no lifetime, still exists at
    // that point.
    step(0.2f);
    EXPECT_TRUE(parts[floor].destroyed);
    EXPECT_EQ(printed("print(workspace.Kept.Name)"), std::vector<std::string> {"Kept"});
}

TEST_F(InstanceMethods, HostileArgumentsEndInScriptErrors)
{
    // Each statement passes a wrong self, a missing argument or a wrong type. Kick is also denied
    // to the client. Each must end in a script error, never in silent success.
    const char* statements[] = {
        "workspace.Floor.Clone(nil)",
        "workspace.Floor.Destroy(5)",
        "workspace.Floor.ApplyImpulse({}, Vector3.one)",
        "game.Players.Me:Kick()",
        "game:GetService('Debris'):AddItem(nil)",
        "game:GetService('Debris'):AddItem(workspace, 'soon')",
        "game:GetService('Chat'):Broadcast()",
        "game:GetService('UserInputService'):IsKeyDown(42)",
        "workspace:Raycast()",
    };
    for (const char* statement : statements)
        EXPECT_FALSE(errorOf(statement).empty()) << statement;
}

} // namespace
