// The dispatch of the Instance metatable through each kind's rows: which
// check a read or write meets first, which names its methods carry, and
// which writes the host hears of.
#include "script_fixture.h"

#include "script/instance_kinds.h"
#include "script/kind_dispatch.h"
#include "script/script_runtime.h"

#include <cstring>

namespace {

// The object tree asks every kind the same questions through its descriptor,
// found by the kind's number: a kind left out of the list of kinds, or one
// whose descriptor misses a hook, fails here instead of when a script first
// meets it.
TEST(InstanceKindTable, EveryKindAnswersEveryQuestion)
{
    // The atom for "Parent" is looked up once, outside the loop, because every kind's dispatch is
    // asked about the same key.
    const int parentAtom = memberAtom(nullptr, "Parent", std::strlen("Parent"));
    // Kind numbers run densely from 0 to kKindCount - 1, so each number in that range must find a
    // descriptor of its own.
    for (int kind = 0; kind < kKindCount; ++kind) {
        // Each failure is tagged with the kind number, because one loop checks every kind and the
        // expectations alone would not say which kind failed.
        SCOPED_TRACE("kind " + std::to_string(kind));
        const InstanceKind& descriptor = kindOf(kind);
        // The descriptor must report the number it was found by, so a descriptor filed at the
        // wrong position in the list fails here.
        EXPECT_EQ(descriptor.kind, kind);
        EXPECT_NE(descriptor.className, nullptr);
        EXPECT_NE(descriptor.name, nullptr);
        EXPECT_NE(descriptor.parent, nullptr);
        EXPECT_NE(descriptor.children, nullptr);
        EXPECT_NE(descriptor.isA, nullptr);
        EXPECT_NE(descriptor.acceptsObject, nullptr);
        // What scripts can move must say where it hangs, or a move could
        // close a loop; Clone and Destroy come together.
        const KindDispatch* dispatch = dispatchOf(kind);
        ASSERT_NE(dispatch, nullptr);
        const MemberRow* parentRow = dispatch->slot(parentAtom).row;
        // A kind counts as movable when its Parent row has a setter, or when it takes writes by
        // class. The check runs both ways: a movable kind needs moveParent, and a kind that is not
        // movable must leave moveParent null.
        const bool movable = (parentRow && parentRow->set) || descriptor.writeByClass;
        EXPECT_EQ(movable, descriptor.moveParent != nullptr);
        EXPECT_EQ(descriptor.clone != nullptr, descriptor.destroy != nullptr);
        // Reads and writes by class come as a pair too.
        EXPECT_EQ(descriptor.readByClass != nullptr, descriptor.writeByClass != nullptr);
    }
    // Numbers outside the range, whether below zero or exactly kKindCount, fall back to the
    // Instance descriptor instead of reading past the list.
    EXPECT_EQ(kindOf(-1).kind, script::Instance);
    EXPECT_EQ(kindOf(kKindCount).kind, script::Instance);
}

// Builds a server runtime that counts the three host reports, with a part named Plate and player 1
// named "Me", so workspace.Me with its Humanoid and HumanoidRootPart exists for the cases.
class InstanceKinds : public ScriptFixture {
protected:
    InstanceKinds()
    {
        // The recording callbacks serve as the base, and only the three change hooks are
        // overridden, so output stays captured while the reports are counted.
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.partChanged = [this](int) { ++partReports; };
        callbacks.objectsChanged = [this]() { ++objectReports; };
        callbacks.humanoidChanged = [this](int, const HumanoidState&) { ++humanoidReports; };
        // The server side is used because several cases write to Humanoid and Team, which the
        // cases below expect to succeed without a side error.
        rebuild(callbacks, ScriptSide::Server);
        addPart("Plate");
        runtime->playerAdded(1, "Me", 1);
    }

    int partReports = 0;
    int objectReports = 0;
    int humanoidReports = 0;
};

TEST_F(InstanceKinds, EachKindChecksInItsOwnOrder)
{
    struct Case {
        const char* statement;
        const char* error;
    };
    // The order of these rows shows the order of checks for each kind. Humanoid writes check the
    // value's type before the key, so Sit = 'x' fails on type and Sit = 1 fails on the key. Parts
    // and models check the key first. EnumItem hides even Parent and IsA. The last group shows
    // that aliases report the canonical name: FindFirstChildWhichIsA says 'FindFirstChildOfClass',
    // and connect says 'Connect'.
    const Case cases[] = {
        // A humanoid write is a number before its key is known.
        {"workspace.Me.Humanoid.Sit = 'x'", "invalid argument #3 to '__newindex' (number expected, got string)"},
        {"workspace.Me.Humanoid.Sit = 1", "Sit is not a settable property of Humanoid"},
        {"workspace.Me.Humanoid.Health = 0/0", "Health must be a finite number"},
        {"workspace.Plate.Reflectance = 1", "Reflectance is not a settable property of Part"},
        {"workspace.Plate.ClassName = 'x'", "ClassName is not a settable property of Part"},
        {"workspace.Me.Foo = 1", "cannot set Foo on Model"},
        {"workspace.Me.Humanoid.Parent = workspace", "invalid argument #3 to '__newindex' (number expected, got Instance)"},
        {"workspace.Me.Humanoid.Parent = 1", "Parent is not a settable property of Humanoid"},
        {"workspace.Me.HumanoidRootPart.Name = 'x'", "cannot set Name on Part"},
        {"game.Players.LocalPlayer = nil", "cannot set LocalPlayer on Players"},
        {"game.Players.PlayerAdded.Foo = 1", "cannot set Foo on ZORVScriptSignal"},
        {"Enum.KeyCode.A.Name = 'x'", "cannot set Name on EnumItem"},
        {"return Enum.KeyCode.A.Parent", "Parent is not a valid member of EnumItem"},
        {"return Enum.KeyCode.A.IsA", "IsA is not a valid member of EnumItem"},
        {"return game.Players.Me.Kick.Foo", "attempt to index function with 'Foo'"},
        {"return game.Players.Me.Humanoid", "Humanoid is not a valid member of Player"},
        {"return game.Players.PlayerAdded.Disconnect", "Disconnect is not a valid member of ZORVScriptSignal"},
        // Methods carry the name tracebacks show.
        {"game:FindFirstChildWhichIsA()", "missing argument #2 to 'FindFirstChildOfClass' (string expected)"},
        {"game.Teams.GetTeams()", "missing argument #1 to 'GetTeams' (Instance expected)"},
        {"game.Players.PlayerAdded.connect()", "missing argument #1 to 'Connect' (ZORVScriptSignal expected)"},
        {"game:GetService('Tweens')", "'Tweens' is not a supported service"},
    };
    // errorOf gives the bare message. Streaming the statement names the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.statement), c.error) << c.statement;
}

TEST_F(InstanceKinds, GoneObjectsRaiseOnlyWhereTheirKindResolvesThem)
{
    // Temp exists only so its part can be dropped while the script still holds a reference to it.
    addPart("Temp");
    // The script takes its references before the wait, so they resolve while the objects still
    // exist. try strips the "chunk:line: " prefix, so only the message is compared. Reads that
    // succeed print their value.
    run("Keeper", R"(
        local part = workspace.Temp
        local me = game.Players.Me
        local root = workspace.Me.HumanoidRootPart
        wait(0.1)
        local function try(f) print((tostring(select(2, pcall(f))):gsub('^[^:]*:%d+: ', ''))) end
        try(function() return part.Name end)
        try(function() return part.ClassName end)
        try(function() return part.Foo end)
        try(function() part.Foo = 1 end)
        try(function() return part.Touched end)
        try(function() return part.Position end)
        try(function() return me.Name end)
        try(function() me.Foo = 1 end)
        try(function() me.Team = nil end)
        try(function() return me.UserId end)
        try(function() root.Size = Vector3.one end)
        try(function() root.Position = Vector3.one end)
    )");
    // Dropping the last part and removing player 1 happen while Keeper is parked in wait(0.1). The
    // step of 0.2 s then resumes it against the gone objects.
    parts.pop_back();
    runtime->playerRemoving(1);
    step(0.2f);
    // Name of the gone part still reads "" and ClassName still reads "Part", while its other
    // members raise. For the player, writes check the key first: Foo names the Player class, and
    // root.Size names Part before the gone check, while root.Position meets the gone check.
    EXPECT_EQ(takeLines(), (std::vector<std::string> {"", "Part", "part no longer exists",
                               "part no longer exists", "part no longer exists", "part no longer exists", "",
                               "cannot set Foo on Player", "player has left the game",
                               "player has left the game", "cannot set Size on Part",
                               "player has left the game"}));
}

// A read of a gone object's own member by constant key goes straight to the
// member's getter, after the kind's resolve unless its getters resolve the
// reference themselves: either way it raises the kind's message.
TEST_F(InstanceKinds, EveryOwnMemberOfAGoneObjectRaises)
{
    // path is evaluated in Lua before the objects go. gone is the message that every own member of
    // that kind must raise afterwards.
    struct Holder {
        int kind;
        const char* path;
        const char* gone;
    };
    const Holder holders[] = {
        {script::Part, "workspace.Temp", "part no longer exists"},
        {script::Player, "game.Players.Me", "player has left the game"},
        {script::Character, "workspace.Me", "player has left the game"},
        {script::Humanoid, "workspace.Me.Humanoid", "player has left the game"},
        {script::RootPart, "workspace.Me.HumanoidRootPart", "player has left the game"},
    };
    addPart("Temp");
    std::string source = "local function try(f) print((tostring(select(2, pcall(f))):gsub('^[^:]*:%d+: ', ''))) end\n";
    // One local per holder, h0 to h4, bound before the wait, so each still refers to its object
    // once that object is gone.
    for (size_t i = 0; i < std::size(holders); ++i)
        source += "local h" + std::to_string(i) + " = " + holders[i].path + "\n";
    source += "wait(0.1)\n";
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(holders); ++i) {
        const KindDispatch* dispatch = dispatchOf(holders[i].kind);
        ASSERT_NE(dispatch, nullptr);
        // The member rows are enumerated from the dispatch itself, so a row added to any of these
        // kinds is tried here without editing the test.
        for (const MemberRow& row : dispatch->kind.members) {
            const int atom = memberAtom(nullptr, row.name, std::strlen(row.name));
            // Only rows that their name's slot points to as own are kept. A row whose name
            // resolves to a different row is skipped, so each name is tried once, through the row
            // a constant-key read reaches.
            if (dispatch->slot(atom).own != &row)
                continue;
            source += "try(function() return h" + std::to_string(i) + "." + row.name + " end)\n";
            expected.push_back(holders[i].gone + std::string(" (") + row.name + ")");
        }
    }
    // The enumeration must have found more than 20 rows, so an empty or shrunken member list
    // cannot pass trivially.
    ASSERT_GT(expected.size(), 20u);
    run("Keeper", source);
    parts.pop_back();
    runtime->playerRemoving(1);
    step(0.2f);
    std::vector<std::string> lines = takeLines();
    // When the counts differ, the whole output is dumped, because then the lines cannot be paired
    // one by one.
    ASSERT_EQ(lines.size(), expected.size()) << allOutput();
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i] + expected[i].substr(expected[i].find(" (")), expected[i]);
}

TEST_F(InstanceKinds, WritesAnnounceWhatTheHostMustHear)
{
    struct Case {
        const char* statement;
        int parts;
        int objects;
        int humanoids;
    };
    // Writes report even when nothing changes: Name = 'Plate' and Parent = workspace leave Plate
    // as it was but still report once. A Velocity write reports nothing. Unparented new objects
    // still report objectsChanged.
    const Case cases[] = {
        {"workspace.Plate.Position = Vector3.new(1, 2, 3)", 1, 0, 0},
        {"workspace.Plate.Name = 'Plate'", 1, 0, 0},
        {"workspace.Plate.Shape = Enum.PartType.Ball", 1, 0, 0},
        {"workspace.Plate.Velocity = Vector3.one", 0, 0, 0},
        {"workspace.Plate.Parent = workspace", 1, 0, 0},
        {"workspace.Me.Humanoid.MaxHealth = 50", 0, 0, 1},
        {"workspace.Me.Humanoid.Health = 20", 0, 0, 1},
        {"workspace.Me.Humanoid.WalkSpeed = 10", 0, 0, 1},
        {"game.Players.Me.Neutral = true", 0, 1, 0},
        {"Instance.new('Folder').Name = 'x'", 0, 1, 0},
        {"Instance.new('TextLabel').Text = 'x'", 0, 1, 0},
        {"Instance.new('IntValue').Value = 3", 0, 1, 0},
        {"Instance.new('Sound').Volume = 1", 0, 1, 0},
        {"Instance.new('Folder').Parent = workspace", 0, 1, 0},
    };
    for (const Case& c : cases) {
        // The counters are reset per case, so each row's counts come from that statement alone.
        partReports = objectReports = humanoidReports = 0;
        // An empty printed result means the write raised nothing.
        EXPECT_EQ(printed(c.statement), std::vector<std::string> {}) << c.statement;
        EXPECT_EQ(partReports, c.parts) << c.statement;
        EXPECT_EQ(objectReports, c.objects) << c.statement;
        EXPECT_EQ(humanoidReports, c.humanoids) << c.statement;
    }
}

// Every row that both reads and writes gives back what was written (within
// its clamps), kind by kind.
TEST_F(InstanceKinds, SettableRowsReadBackWhatTheyStored)
{
    struct Case {
        const char* target;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"workspace.Plate", "Position", "Vector3.new(1, 2, 3)"},
        {"workspace.Plate", "Orientation", "Vector3.new(0, 90, 0)"},
        {"workspace.Plate", "Rotation", "Vector3.new(0, 45, 0)"},
        {"workspace.Plate", "CFrame", "CFrame.new(4, 5, 6)"},
        {"workspace.Plate", "Size", "Vector3.new(2, 3, 4)"},
        {"workspace.Plate", "Color", "Color3.new(0.5, 0.25, 1)"},
        {"workspace.Plate", "Transparency", "0.5"},
        {"workspace.Plate", "Anchored", "true"},
        {"workspace.Plate", "CanCollide", "false"},
        {"workspace.Plate", "Shape", "Enum.PartType.Ball"},
        {"workspace.Plate", "Name", "'Plate'"},
        {"workspace.Me.Humanoid", "MaxHealth", "150"},
        {"workspace.Me.Humanoid", "Health", "40"},
        {"workspace.Me.Humanoid", "WalkSpeed", "30"},
        {"workspace.Me.Humanoid", "JumpPower", "60"},
        {"workspace.Me.HumanoidRootPart", "Position", "Vector3.new(7, 8, 9)"},
        {"workspace.Me.HumanoidRootPart", "CFrame", "CFrame.new(1, 1, 1)"},
        {"game.Players.Me", "Neutral", "true"},
        {"game.Players.Me", "Team", "nil"},
    };
    for (const Case& c : cases) {
        // The value is evaluated once into a local, so the comparison sees the same value as the
        // write. For Team = nil this compares nil with nil. The source for Transparency is "local
        // target, value = workspace.Plate, 0.5", a newline, "target.Transparency = value", a
        // newline, and "print(target.Transparency == value)".
        const std::string source = std::string("local target, value = ") + c.target + ", " + c.value +
                                   "\ntarget." + c.key + " = value\nprint(target." + c.key + " == value)";
        EXPECT_EQ(printed(source), std::vector<std::string> {"true"}) << c.target << "." << c.key;
    }
}

// The answers of the kinds agree with each other: every child a parent lists
// names that parent as its Parent, and is one of its own class and of
// Instance, all through the tree a client sees (a tool with a part, objects
// in each place that takes them).
class KindTree : public ScriptFixture {};

TEST_F(KindTree, ChildrenNameTheirParentBack)
{
    // Stud hangs under Plate, so a part parented to another part is walked too.
    const int plate = addPart("Plate");
    addPart("Stud", plate);
    // Two players give two characters, two Players entries and each player's Backpack and
    // PlayerGui to walk.
    runtime->playerAdded(1, "Me", 1);
    runtime->playerAdded(2, "Other", 2);
    const std::vector<std::string> lines = printed(R"(
        local tool = Instance.new('Tool')
        Instance.new('Part').Parent = tool
        tool.Parent = game.Players.Me.Backpack
        Instance.new('ScreenGui', game.Players.Me.PlayerGui)
        Instance.new('Folder', workspace.Plate)
        Instance.new('IntValue', game.ReplicatedStorage)
        Instance.new('Team', game.Teams)
        local seen = 0
        local function walk(parent, depth)
            assert(depth < 10, 'the tree loops')
            for _, child in ipairs(parent:GetChildren()) do
                seen += 1
                if child.Parent ~= parent or not child:IsA(child.ClassName) or not child:IsA('Instance') then
                    print(child.Name, child.ClassName, tostring(child.Parent))
                end
                walk(child, depth + 1)
            end
        end
        walk(game, 0)
        print(seen)
    )");
    // Only the count may print. Any child that fails the Parent or IsA checks would print a line
    // before it. The depth assert turns a loop in the tree into an error instead of endless
    // recursion.
    EXPECT_EQ(lines, (std::vector<std::string> {"25"}));
}

} // namespace
