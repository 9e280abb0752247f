// Object references, the Instance metatable and the object tree.
#include "script_fixture.h"

#include "script/runtime_core.h"

namespace {

// Builds a small tree before the runtime starts: Baseplate and the folder Stuff at the top, the
// SpawnLocation Spawn inside Stuff, and Parent and Ball inside Baseplate. rebuild runs last, after
// the flags are set, so the runtime starts with the finished tree.
class ObjectModel : public ScriptFixture {
protected:
    ObjectModel()
    {
        baseplate = addPart("Baseplate");
        folder = addPart("Stuff");
        parts[folder].isFolder = true;
        spawn = addPart("Spawn", folder);
        parts[spawn].isSpawnLocation = true;
        // A child whose name is a member's name.
        parentNamed = addPart("Parent", baseplate);
        ball = addPart("Ball", baseplate);
        rebuild(recordingCallbacks());
    }

    // Indices into `parts` as returned by addPart; the tests use them to check the host-side state
    // that scripts change.
    int baseplate = 0, folder = 0, spawn = 0, parentNamed = 0, ball = 0;
};

// Two lookups of one part give different userdata, so rawequal is false while == is true; the
// locked metatable's guard string comes back from getmetatable, and setmetatable on a reference
// fails.
TEST_F(ObjectModel, ReferencesCompareByWhatTheyNameNotByIdentity)
{
    EXPECT_EQ(printed(R"(
        local a = workspace.Baseplate
        local b = workspace:FindFirstChild("Baseplate")
        print(a == b, rawequal(a, b), a == workspace.Stuff, a == 5)
        print(typeof(a), getmetatable(a), (pcall(setmetatable, a, {})))
        print(game == workspace.Parent, Workspace == workspace)
    )"),
              (std::vector<std::string> {"true\tfalse\tfalse\tfalse", "Instance\tThe metatable is locked\tfalse",
                                         "true\ttrue"}));
}

TEST_F(ObjectModel, NamesAndClassNamesFollowTheKind)
{
    // With Alice added, game has six children, the second of which is Players; her character
    // appears in workspace as a Model holding a Humanoid and a HumanoidRootPart.
    runtime->playerAdded(7, "Alice", 1234);
    EXPECT_EQ(printed(R"(
        print(game.Name, game.ClassName, tostring(game), tostring(workspace), workspace.ClassName)
        print(workspace.Baseplate.ClassName, workspace.Stuff.ClassName, workspace.Stuff.Spawn.ClassName)
        local players = game:GetChildren()[2]
        local alice = players:GetChildren()[1]
        print(#game:GetChildren(), players.Name, alice.Name, alice.ClassName, alice.Parent == players)
        local character = workspace.Alice
        print(character.ClassName, character.Humanoid.ClassName, character.HumanoidRootPart.ClassName)
        print(character.Humanoid.Parent == character, alice.Backpack.Parent == alice, alice:FindFirstChild('PlayerGui'))
        print(script.Name, script.ClassName, script.Parent == workspace)
    )"),
              (std::vector<std::string> {
                  "Game\tDataModel\tGame\tWorkspace\tWorkspace",
                  "Part\tFolder\tSpawnLocation",
                  "6\tPlayers\tAlice\tPlayer\ttrue",
                  "Model\tHumanoid\tPart",
                  "true\ttrue\tnil",
                  "Test\tLocalScript\ttrue",
              }));
}

// Baseplate holds children named Parent and Ball: plate.Parent gives the member, so the child
// named Parent is reachable only through FindFirstChild, while Ball, which no member shares, is
// found by plain indexing.
TEST_F(ObjectModel, MembersShadowChildrenAndUnknownKeysFail)
{
    EXPECT_EQ(printed(R"(
        local plate = workspace.Baseplate
        print(plate.Parent == workspace, plate:FindFirstChild("Parent").Name, plate.Ball.Name)
        print(plate:FindFirstChild("Nothing"), plate:FindFirstChildOfClass("Part").Name)
        print(#plate:GetChildren(), plate:IsA("BasePart"), workspace.Stuff:IsA("BasePart"))
    )"),
              (std::vector<std::string> {"true\tParent\tBall", "nil\tParent", "2\ttrue\tfalse"}));
    EXPECT_EQ(errorOf("return workspace.Baseplate.Nope"), "Nope is not a valid member of Part");
    EXPECT_EQ(errorOf("return game.Chat"), "Chat is not a valid member of DataModel");
    // A key that is not a string is rejected by __index as a bad argument, not reported as a
    // missing member.
    EXPECT_EQ(errorOf("return workspace[{}]"), "invalid argument #2 to '__index' (string expected, got table)");
}

// Each case names class names IsA must accept and class names it must reject; the script prints
// IsA's result for the first list and its negation for the second, so a passing case prints only
// "true" and any "false" fails it.
TEST_F(ObjectModel, ClassRulesOfIsA)
{
    runtime->playerAdded(1, "Me", 1);
    struct Case {
        const char* expression;
        const char* trueFor;
        const char* falseFor;
    };
    const Case cases[] = {
        {"workspace.Stuff.Spawn", "Part BasePart PVInstance SpawnLocation Instance", "Folder Model"},
        {"workspace.Stuff", "Folder Instance", "Part BasePart PVInstance"},
        {"workspace", "Workspace Model PVInstance Instance", "BasePart"},
        {"workspace.Me", "Model PVInstance Instance", "Part"},
        {"workspace.Me.HumanoidRootPart", "Part BasePart PVInstance", "Model"},
        {"script", "LocalScript BaseScript LuaSourceContainer", "Script"},
        {"Instance.new('TextButton')", "TextButton GuiButton GuiObject GuiBase2d", "ValueBase"},
        {"Instance.new('Frame')", "GuiObject GuiBase2d", "GuiButton"},
        {"Instance.new('IntValue')", "IntValue ValueBase", "GuiObject"},
        {"Instance.new('Tool')", "BackpackItem", "Model"},
        {"Instance.new('ScreenGui')", "LayerCollector", "GuiObject"},
    };
    for (const Case& c : cases) {
        // The class names are split on whitespace in Lua by %S+; the expression and names are
        // pasted into quoted source, so none of them may contain a quote.
        std::string source = "local object = " + std::string(c.expression) + "\n" +
                             "local results = {}\n"
                             "for name in string.gmatch('" + c.trueFor + "', '%S+') do table.insert(results, tostring(object:IsA(name))) end\n"
                             "for name in string.gmatch('" + c.falseFor + "', '%S+') do table.insert(results, tostring(not object:IsA(name))) end\n"
                             "print(table.concat(results, ' '))";
        std::vector<std::string> lines = printed(source);
        ASSERT_EQ(lines.size(), 1u) << c.expression << "\n" << allOutput();
        EXPECT_EQ(lines[0].find("false"), std::string::npos) << c.expression << ": " << lines[0];
    }
}

TEST_F(ObjectModel, EnumItemsAndInputObjects)
{
    // Errors raised inside pcall carry the chunk name and line, as "Test:5:"; writing a new key
    // into an Enum table fails as a readonly table. The InputBegan handler prints nothing yet.
    EXPECT_EQ(printed(R"(
        local a = Enum.KeyCode.A
        print(a.Name, a.Value, a.EnumType, tostring(a), Enum.KeyCode.Right.Value, Enum.PartType.Block.Value)
        print(a == Enum.KeyCode.A, Enum.HorizontalAlignment.Left == Enum.TextXAlignment.Left)
        print(pcall(function() return a.Foo end))
        print(pcall(function() Enum.KeyCode.Extra = 1 end))
        game:GetService("UserInputService").InputBegan:Connect(function(input, processed)
            print(input.KeyCode == Enum.KeyCode.Space, input.UserInputType.Name, processed, typeof(input))
            print(pcall(function() return input.Position end))
        end)
    )"),
              (std::vector<std::string> {
                  "A\t1\tKeyCode\tEnum.KeyCode.A\t51\t1",
                  "true\tfalse",
                  "false\tTest:5: Foo is not a valid member of EnumItem",
                  "false\tTest:6: attempt to modify a readonly table",
              }));
    // The output is cleared so that only the handler's two lines, run by the input event below,
    // are counted.
    output.clear();
    runtime->inputEvent(true, 37, 4, true);
    ASSERT_EQ(output.size(), 2u) << allOutput();
    EXPECT_EQ(output[0], "[Test] true\tKeyboard\ttrue\tInstance");
    EXPECT_NE(output[1].find("Position is not a valid member of InputObject"), std::string::npos);
}

// GetChildren()[3] is ReplicatedStorage here; indexing it by an unknown name gives a RemoteEvent
// of that name, and FindFirstChild then returns the same object while workspace still has none.
TEST_F(ObjectModel, ReplicatedStorageHandsOutRemotesByName)
{
    EXPECT_EQ(printed(R"(
        local storage = game:GetChildren()[3]
        local a = storage.Scores
        local b = storage:FindFirstChild("Scores")
        print(a.ClassName, a.Name, a == b, a.Parent == storage, #storage:GetChildren())
        print(workspace:FindFirstChild("Scores"))
    )"),
              (std::vector<std::string> {"RemoteEvent\tScores\ttrue\ttrue\t1", "nil"}));
}

// Instance.new objects go into core().objects; destroying the Folder at index 0 also kills its
// child Label at index 1, and a later Folder takes index 2, so the slots of dead objects are not
// handed out again.
TEST_F(ObjectModel, ObjectsLiveUntilDestroyedAndKeepTheirIndex)
{
    printed(R"(
        local box = Instance.new("Folder", workspace)
        box.Name = "Box"
        Instance.new("StringValue", box).Name = "Label"
    )");
    // Box and Label are the only script-made objects so far, at indices 0 and 1 in creation order.
    ASSERT_EQ(runtime->core().objects.size(), 2u);
    runtime->core().destroyObject(0);
    EXPECT_FALSE(runtime->core().objects[0].alive);
    EXPECT_FALSE(runtime->core().objects[1].alive);
    EXPECT_EQ(printed(R"(
        print(workspace:FindFirstChild("Box"))
    )"),
              (std::vector<std::string> {"nil"}));

    // A reference kept from before reads empty names and fails on anything
    // else.
    printed(R"(
        local kept = Instance.new("Folder")
        game:GetService("RunService").Heartbeat:Connect(function()
            print(kept.Name == "", kept.ClassName, kept.Parent)
            print(pcall(function() return kept.Whatever end))
            print(pcall(function() kept.Name = "x" end))
            print(pcall(function() kept.Parent = workspace end))
        end)
    )");
    // The kept Folder is the third object made, so it sits at index 2; the Heartbeat handler runs
    // on the next step and reports what the dead reference does.
    runtime->core().destroyObject(2);
    output.clear();
    step(0.1f);
    ASSERT_EQ(output.size(), 4u) << allOutput();
    EXPECT_EQ(output[0], "[Test] true\tInstance\tnil");
    EXPECT_NE(output[1].find("false\tTest:5: instance has been destroyed"), std::string::npos) << output[1];
    EXPECT_NE(output[2].find("instance has been destroyed"), std::string::npos);
    EXPECT_NE(output[3].find("instance has been destroyed"), std::string::npos);
}

// Setting a part's Parent to nil marks the host part destroyed and removes its physics body, so
// the body count drops by exactly one.
TEST_F(ObjectModel, PartsLeaveAndReenterTheWorldThroughTheirParent)
{
    const int bodies = physics.bodyCount();
    EXPECT_EQ(printed(R"(
        local plate = workspace.Baseplate
        plate.Parent = nil
        print(plate.Parent, workspace:FindFirstChild("Baseplate"))
    )"),
              (std::vector<std::string> {"nil\tnil"}));
    EXPECT_TRUE(parts[baseplate].destroyed);
    EXPECT_EQ(physics.bodyOf(&parts[baseplate]), nullptr);
    EXPECT_EQ(physics.bodyCount(), bodies - 1);

    // The runtime keeps no reference to the part, so the script finds it by
    // index through a new part's parent.
    runtime->core().destroyedParts.clear();
    // An unparented Instance.new("Part") is appended to `parts` already destroyed and without a
    // body, with position (0, 5, 0), size (4, 1, 2) and anchored false.
    run("Back", R"(
        local plate = Instance.new("Part")
        print(plate.Parent)
    )");
    EXPECT_EQ(parts.back().name, "Part");
    EXPECT_TRUE(parts.back().destroyed);
    EXPECT_EQ(physics.bodyOf(&parts.back()), nullptr);
    EXPECT_EQ(parts.back().position, glm::vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(parts.back().size, glm::vec3(4.0f, 1.0f, 2.0f));
    EXPECT_FALSE(parts.back().anchored);

    // Assigning nil to Name fails, and its error is the one line the chunk prints; the part made
    // just before, parented to workspace, keeps its body and stays alive.
    EXPECT_EQ(printed(R"(
        local made = Instance.new("Part", workspace)
        made.Name = nil
    )").size(), 1u);
    EXPECT_FALSE(parts.back().destroyed);
    EXPECT_NE(physics.bodyOf(&parts.back()), nullptr);
}

TEST_F(ObjectModel, AParentedPartGetsANewBodyAndADestroyedOneIsLocked)
{
    std::vector<int> changed;
    ScriptCallbacks callbacks = recordingCallbacks();
    // Each host-visible change to a part reports its index here; leaving and re-entering the world
    // gives two reports for Ball.
    callbacks.partChanged = [&](int index) { changed.push_back(index); };
    rebuild(callbacks);

    EXPECT_EQ(printed(R"(
        local ball = workspace.Baseplate.Ball
        ball.Parent = nil
        ball.Parent = workspace
        print(ball.Parent == workspace)
    )"),
              (std::vector<std::string> {"true"}));
    EXPECT_FALSE(parts[ball].destroyed);
    EXPECT_NE(physics.bodyOf(&parts[ball]), nullptr);
    // A part directly under workspace has parent -1 on the host side.
    EXPECT_EQ(parts[ball].parent, -1);
    EXPECT_EQ(changed, (std::vector<int> {ball, ball}));

    // Destroying Baseplate on the host also destroys the child still under it, Parent, but not
    // Ball, which the script had already moved to workspace.
    runtime->core().destroyPart(baseplate);
    EXPECT_TRUE(parts[baseplate].destroyed);
    EXPECT_TRUE(parts[parentNamed].destroyed);
    EXPECT_FALSE(parts[ball].destroyed); // moved out from under it first
    EXPECT_EQ(printed(R"(
        local plate = workspace:FindFirstChild("Ball")
        print(plate.Name)
    )"),
              (std::vector<std::string> {"Ball"}));
    // The script's parent is the destroyed Baseplate: reading its Name still works, but setting
    // its Parent raises the locked error and it stays destroyed.
    runtime->addScript({"Locked", baseplate, R"(
        print(script.Parent.Name)
        script.Parent.Parent = workspace
    )", false});
    EXPECT_TRUE(outputContains("[Locked] Baseplate"));
    EXPECT_TRUE(outputContains("the Parent of Baseplate is locked because it was destroyed")) << allOutput();
    EXPECT_TRUE(parts[baseplate].destroyed);
}

// Each statement must fail with an error containing the listed text; matching by substring ignores
// the chunk-and-line prefix errorOf returns.
TEST_F(ObjectModel, ParentSettersRefuseWhatTheyCannotHold)
{
    runtime->playerAdded(3, "Bob", 3);
    struct Case {
        const char* statement;
        const char* error;
    };
    const Case cases[] = {
        {"workspace.Baseplate.Parent = 5", "Parent must be an Instance or nil"},
        {"workspace.Baseplate.Parent = game", "parts can only be parented to workspace, a part, a Folder or a Tool"},
        {"workspace.Baseplate.Parent = Instance.new('IntValue')",
         "parts can only be parented to workspace, a part, a Folder or a Tool"},
        {"workspace.Baseplate.Parent = workspace.Baseplate.Ball",
         "cannot parent Baseplate to itself or its descendant"},
        {"local f = Instance.new('Folder') f.Parent = f", "cannot parent Folder to itself or its descendant"},
        {"Instance.new('Folder').Parent = workspace.Bob", "Folder cannot be parented to Model"},
        {"Instance.new('Folder', workspace.Bob)", "Folder cannot be parented to Model"},
        {"Instance.new('Folder').Parent = game", "Folder cannot be parented to DataModel"},
        {"Instance.new('Folder').Parent = 'x'", "Parent must be an Instance or nil"},
        {"workspace.Bob.Name = 'Robert'", "cannot set Name on Model"},
        {"game:GetChildren()[2].Bob.Name = 'Robert'", "cannot set Name on Player"},
        {"workspace.Name = 'x'", "cannot set Name on Workspace"},
        {"Instance.new('part')", "Instance.new(\"part\") is not supported"},
    };
    for (const Case& c : cases) {
        std::string message = errorOf(c.statement);
        EXPECT_NE(message.find(c.error), std::string::npos) << c.statement << "\n" << message;
    }
    // A Tool may be parented to a character Model even though a Folder may not.
    EXPECT_EQ(printed(R"(
        local tool = Instance.new("Tool", workspace.Bob)
        print(tool.Parent == workspace.Bob)
    )"),
              (std::vector<std::string> {"true"}));
}

// The cycle check walks the whole chain: 400 nested Folders and 300 nested Parts, with one attempt
// going through a Folder holding the top part; every attempt to close the loop fails.
TEST_F(ObjectModel, NoParentCycleCanBeBuiltHoweverDeepTheChain)
{
    EXPECT_EQ(printed(R"(
        local chain = {Instance.new("Folder")}
        for i = 2, 400 do
            chain[i] = Instance.new("Folder", chain[i - 1])
        end
        print(pcall(function() chain[1].Parent = chain[400] end))
        local top = Instance.new("Part")
        local previous = top
        for i = 1, 300 do
            local nextPart = Instance.new("Part")
            nextPart.Parent = previous
            previous = nextPart
        end
        print((pcall(function() top.Parent = previous end)))
        local holder = Instance.new("Folder")
        top.Parent = holder
        print((pcall(function() holder.Parent = previous end)))
    )"),
              (std::vector<std::string> {"false\tTest:6: cannot parent Folder to itself or its descendant",
                                         "false", "false"}));
}

// Parent and Ball are made each other's parent on the host, so walking up from Ball never reaches
// workspace; parenting Stuff to Ball must still end, succeed and be recorded on the host.
TEST_F(ObjectModel, ALoopInTheServersPartParentsEndsTheWalk)
{
    parts[parentNamed].parent = ball;
    parts[ball].parent = parentNamed;
    runtime->addScript({"Looped", ball, R"(
        print(pcall(function() workspace.Stuff.Parent = script.Parent end))
    )", true});
    EXPECT_EQ(output, (std::vector<std::string> {"[Looped] true"}));
    EXPECT_EQ(parts[folder].parent, ball);
}

} // namespace

namespace {

// Receiving an event nobody listens to makes a RemoteEvent under ReplicatedStorage without reading
// the payload; once a script has connected, the same payload is reported as malformed and dropped,
// and no second object is made.
TEST_F(ObjectModel, IncomingEventsFindOrMakeTheirRemote)
{
    // Nobody listens yet: the remote is made, the payload is not looked at.
    runtime->remoteReceived("Ping", "\xff", -1);
    EXPECT_TRUE(output.empty());
    ASSERT_EQ(runtime->core().objects.size(), 1u);
    EXPECT_EQ(runtime->core().objects[0].className, "RemoteEvent");
    EXPECT_EQ(runtime->core().objects[0].parent, (script::Ref {script::ReplicatedStorage, 0, 0}));

    run("Listener", "game.ReplicatedStorage.Ping.OnClientEvent:Connect(function() print('ran') end)");
    runtime->remoteReceived("Ping", "\xff", -1);
    EXPECT_EQ(output, (std::vector<std::string> {"Dropped malformed RemoteEvent 'Ping'"}));
    EXPECT_EQ(runtime->core().objects.size(), 1u);

    // A reply nobody waits for is ignored.
    runtime->invokeReplyReceived(99, false, "late");
    EXPECT_EQ(output.size(), 1u);
}

} // namespace
