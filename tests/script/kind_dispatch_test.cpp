// Member lookup by atom: a constant key in a script (a member's name or a
// child's) takes Luau's direct path to the metamethods, any other key the
// ordinary one. Both must
// find the same row, raise the same error at the same line, and keep doing so
// in every runtime.
#include "script_fixture.h"

#include "script/script_runtime.h"

namespace {

class KindDispatch : public ScriptFixture {
protected:
    KindDispatch()
    {
        rebuild(recordingCallbacks(), ScriptSide::Server);
        addPart("Plate");
        addPart("Position");
        addPart("Name");
        runtime->playerAdded(1, "Me", 1);
    }

    // One printed line per statement: what `target.key` gives through a
    // constant key, through a key held in a variable and through a key built
    // at run time, separated by " | ".
    std::vector<std::string> readsThreeWays(const std::vector<std::pair<std::string, std::string>>& reads)
    {
        std::string source = R"(
            local function describe(ok, value)
                if not ok then return tostring(value) end
                if type(value) == 'function' then return 'function' end
                return typeof(value) .. ' ' .. tostring(value)
            end
            local function built(key) return table.concat({key:sub(1, 1), key:sub(2)}) end
        )";
        for (const auto& [target, key] : reads) {
            source += "do local target, key = " + target + ", '" + key + "' print(describe(pcall(function() return target." +
                      key + " end)) .. ' | ' .. describe(pcall(function() return target[key] end)) .. ' | ' .. "
                      "describe(pcall(function() return target[built(key)] end))) end\n";
        }
        return printed(source);
    }
};

void expectThreeAlike(const std::vector<std::string>& lines, size_t expected)
{
    ASSERT_EQ(lines.size(), expected);
    for (const std::string& line : lines) {
        const size_t first = line.find(" | ");
        const size_t second = line.find(" | ", first + 3);
        ASSERT_NE(second, std::string::npos) << line;
        const std::string constant = line.substr(0, first);
        EXPECT_EQ(line.substr(first + 3, second - first - 3), constant) << line;
        EXPECT_EQ(line.substr(second + 3), constant) << line;
    }
}

TEST_F(KindDispatch, ConstantVariableAndBuiltKeysFindTheSameMember)
{
    const std::vector<std::pair<std::string, std::string>> reads = {
        {"workspace.Plate", "Name"},
        {"workspace.Plate", "ClassName"},
        {"workspace.Plate", "Parent"},
        {"workspace.Plate", "Size"},
        {"workspace.Plate", "Touched"},
        {"workspace.Plate", "Destroy"},
        {"workspace.Plate", "Foo"},
        {"workspace.Plate", "LocalPlayer"},
        {"workspace", "Name"},
        {"workspace", "Position"},
        {"workspace", "Raycast"},
        {"workspace", "Me"},
        {"workspace.Me", "Humanoid"},
        {"workspace.Me.Humanoid", "Health"},
        {"workspace.Me.Humanoid", "Died"},
        {"game", "Players"},
        {"game.Players", "LocalPlayer"},
        {"game.Players.Me", "UserId"},
        {"game.Players.PlayerAdded", "Connect"},
        {"game.Players.PlayerAdded", "Disconnect"},
        {"Enum.KeyCode.A", "Name"},
        {"Enum.KeyCode.A", "Value"},
        {"Enum.KeyCode.A", "Parent"},
        {"Instance.new('Folder')", "Name"},
        {"Instance.new('IntValue')", "Value"},
        {"Instance.new('IntValue')", "Size"},
    };
    const std::vector<std::string> lines = readsThreeWays(reads);
    expectThreeAlike(lines, reads.size());
    // A spot check that the lines say what today's lookup says.
    ASSERT_EQ(lines.size(), reads.size());
    EXPECT_EQ(lines[0].substr(0, lines[0].find(" | ")), "string Plate");
    EXPECT_EQ(lines[6].substr(0, lines[6].find(" | ")), "Test:14: Foo is not a valid member of Part");
    // A child named like a member of another kind is the child; one named
    // like a member every instance has is not.
    EXPECT_EQ(lines[8].substr(0, lines[8].find(" | ")), "string Workspace");
    EXPECT_EQ(lines[9].substr(0, lines[9].find(" | ")), "Instance Position");
}

TEST_F(KindDispatch, ConstantAndVariableKeysRaiseTheSameWriteErrors)
{
    const std::vector<std::string> lines = printed(R"(
        local function try(f) local ok, message = pcall(f) return tostring(message) end
        for _, write in ipairs({
            {workspace.Plate, 'ClassName', 'x'},
            {workspace.Plate, 'Foo', 1},
            {workspace.Me.Humanoid, 'Sit', 'x'},
            {workspace.Me.Humanoid, 'Health', 0/0},
            {Enum.KeyCode.A, 'Name', 'x'},
            {game.Players.PlayerAdded, 'Connect', 1},
        }) do
            local target, key, value = write[1], write[2], write[3]
            local viaVariable = try(function() target[key] = value end)
            local viaConstant
            if key == 'ClassName' then viaConstant = try(function() target.ClassName = value end)
            elseif key == 'Foo' then viaConstant = try(function() target.Foo = value end)
            elseif key == 'Sit' then viaConstant = try(function() target.Sit = value end)
            elseif key == 'Health' then viaConstant = try(function() target.Health = value end)
            elseif key == 'Name' then viaConstant = try(function() target.Name = value end)
            else viaConstant = try(function() target.Connect = value end) end
            print((viaVariable:gsub('^Test:%d+: ', '')), (viaConstant:gsub('^Test:%d+: ', '')))
        end
    )");
    const std::vector<std::string> expected = {
        "ClassName is not a settable property of Part\tClassName is not a settable property of Part",
        "Foo is not a settable property of Part\tFoo is not a settable property of Part",
        "invalid argument #3 to '__newindex' (number expected, got string)\t"
        "invalid argument #3 to '__newindex' (number expected, got string)",
        "Health must be a finite number\tHealth must be a finite number",
        "cannot set Name on EnumItem\tcannot set Name on EnumItem",
        "cannot set Connect on ZORVScriptSignal\tcannot set Connect on ZORVScriptSignal",
    };
    EXPECT_EQ(lines, expected);
}

// A method read with `.` and called with `:` is one function: the same
// results and errors either way, whatever the receiver.
TEST_F(KindDispatch, MethodsCalledEitherWayAgree)
{
    EXPECT_EQ(printed(R"(
        local plate = workspace.Plate
        local function strip(...) local ok, message = pcall(...) return (tostring(message):gsub('^Test:%d+: ', '')) end
        print(plate:IsA('Part'), plate.IsA(plate, 'Part'), plate:FindFirstChild('Nothing'), game:GetService('Players').Name)
        print(strip(function() return plate:IsA() end))
        print(strip(function() return plate.IsA(plate) end))
        print(strip(plate.IsA, {}, 'Part'))
        print(strip(plate.IsA, Vector3.one, 'Part'))
        print(strip(plate.ApplyImpulse, workspace, Vector3.one))
        print(strip(function() return plate:Nothing() end))
        print(strip(function() return plate:Name() end))
        print(strip(function() return game:FindFirstChildWhichIsA() end))
        print(plate.Destroy == plate.Destroy, type(plate.Clone))
    )"),
        (std::vector<std::string> {
            "true\ttrue\tnil\tPlayers",
            "missing argument #2 to 'IsA' (string expected)",
            "missing argument #2 to 'IsA' (string expected)",
            "invalid argument #1 to 'IsA' (Instance expected, got table)",
            "invalid argument #1 to 'IsA' (Instance expected, got Vector3)",
            "invalid argument #1 to 'ApplyImpulse' (Part expected, got Instance)",
            "Nothing is not a valid member of Part",
            "attempt to call a string value",
            "missing argument #2 to 'FindFirstChildOfClass' (string expected)",
            "true\tfunction",
        }));
}

// One read site sees instances and plain tables in turn.
TEST_F(KindDispatch, ASiteSharedWithTablesReadsBoth)
{
    EXPECT_EQ(printed(R"(
        local function name(x) return x.Name end
        local plate = workspace.Plate
        print(name(plate), name({Name = 'table'}), name(plate), name(Enum.KeyCode.A), name(setmetatable({}, {__index = plate})))
    )"),
        (std::vector<std::string> {"Plate\ttable\tPlate\tA\tPlate"}));
}

// The same with a child's name, and method calls by a name no member has on
// receivers that are not instances.
TEST_F(KindDispatch, ASiteSharedWithTablesFindsChildren)
{
    EXPECT_EQ(printed(R"(
        local function plate(x) return x.Plate end
        local function call(x) return x:Twice(2) end
        local other = {Twice = function(self, n) return n * 2 end}
        local missing = pcall(plate, workspace.Plate)
        print(plate(workspace).Name, plate({Plate = 'table'}), plate(workspace).Name, missing,
              call(other), ('ab'):rep(2), plate(setmetatable({}, {__index = workspace})).Name)
    )"),
        (std::vector<std::string> {"Plate\ttable\tPlate\tfalse\t4\tabab\tPlate"}));
}

// Names are pushed from a cache of strings; whoever renames the part, a read
// gives the name it has now.
TEST_F(KindDispatch, NameReadsFollowEveryRename)
{
    run("Reader", R"(
        local plate = workspace.Plate
        print(plate.Name)
        plate.Name = 'Renamed'
        print(plate.Name)
        wait(0.1)
        print(plate.Name)
        wait(0.1)
        print(plate.Name)
    )");
    step(0.05f);
    parts[0].name = "Host";
    step(0.1f);
    parts[0].name = std::string("Ze\0ro", 5);
    step(0.1f);
    EXPECT_EQ(takeLines(), (std::vector<std::string> {"Plate", "Renamed", "Host", std::string("Ze\0ro", 5)}));
}

// Names are kept per part on a Luau stack, which holds only so many: parts
// at its end and past it read their names all the same, through every
// rename, and the parts before them still do afterwards.
TEST_F(KindDispatch, NamesOfPartsAtAndPastTheKeptOnesReadAndFollowRenames)
{
    while (parts.size() < 8010) {
        Part part;
        part.name = "P" + std::to_string(parts.size());
        parts.push_back(part);
    }
    std::string source = "local near = workspace.P500\n";
    std::vector<std::string> expected;
    for (int index = 7996; index <= 8002; ++index) {
        const std::string name = "P" + std::to_string(index);
        source += "do local far = workspace." + name + " print(far.Name, far.Name) far.Name = 'R' .. far.Name print(far.Name) end\n";
        expected.push_back(name + "\t" + name);
        expected.push_back("R" + name);
    }
    source += "print(near.Name) near.Name = 'Renamed' print(near.Name)\n";
    source += "wait(0.1) print(near.Name, workspace.RP8001.Name)\n";
    expected.insert(expected.end(), {"P500", "Renamed", "Host\tRP8001"});
    run("Reader", source);
    parts[500].name = "Host";
    step(0.15f);
    EXPECT_EQ(takeLines(), expected) << allOutput();
}

// The atoms are the same numbers in every runtime, however many came before
// or live beside it.
TEST_F(KindDispatch, AtomsHoldAcrossRuntimes)
{
    ScriptRuntime beside(parts, physics, recordingCallbacks(), ScriptSide::Client, 1);
    for (int round = 0; round < 3; ++round) {
        rebuild(recordingCallbacks(), ScriptSide::Server);
        EXPECT_EQ(printed("local key = 'Class' .. 'Name' print(workspace.Plate.Name, workspace.Plate[key], "
                          "workspace.Plate.Size.X, Enum.KeyCode.A.Value)"),
            (std::vector<std::string> {"Plate\tPart\t1\t1"}))
            << round;
    }
    beside.addScript({"Beside", -1, "print(workspace.Plate.Name, workspace.Position.ClassName)", true});
    EXPECT_TRUE(outputContains("[Beside] Plate\tPart")) << allOutput();
}

} // namespace
