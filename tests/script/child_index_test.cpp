// Children by name: every lookup through the index must give the child the
// ordered walk over the children gives, whatever changed in between. The
// native check() compares the two for every parent and every name a script
// could ask for; calling it also makes every parent's list, so a change
// made afterwards meets lists that are already in use.
#include "script_fixture.h"

#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "world/server_parts.h"
#include "world/world_state.h"

#include <lualib.h>

#include <set>

namespace {

using script::Ref;
using Lines = std::vector<std::string>;

// Lists every parent a lookup can name: the data model, every kind value from Workspace through
// SoundService, every part index and object index up to the current sizes, and six player-side
// kinds for each of player ids 1 to 4.
std::vector<Ref> everyParent(const RuntimeCore& runtime)
{
    std::vector<Ref> parents {{script::DataModel, 0, 0}};
    for (int kind = script::Workspace; kind <= script::SoundService; ++kind)
        parents.push_back({kind, 0, 0});
    // Every index below the size is a parent, whatever state that part is in, so a part marked
    // destroyed is still asked about.
    for (int i = 0; i < int(runtime.parts->size()); ++i)
        parents.push_back({script::Part, i, 0});
    for (int i = 0; i < int(runtime.objects.size()); ++i)
        parents.push_back({script::Object, i, 0});
    // Ids of players who left too: their references outlive them.
    for (int playerId = 1; playerId <= 4; ++playerId)
        for (int kind : {script::Player, script::Character, script::Humanoid, script::RootPart, script::PlayerGui,
                         script::Backpack})
            parents.push_back({kind, playerId, 0});
    return parents;
}

// Gathers the names a script could ask for: a fixed set with the empty name, a name nothing has
// and the names of fixed children, plus every part, object and player name; the set keeps each
// name once.
std::set<std::string> everyName(const RuntimeCore& runtime)
{
    std::set<std::string> names {"", "Nope", "Humanoid", "HumanoidRootPart", "Backpack", "PlayerGui", "Workspace"};
    for (const Part& part : *runtime.parts)
        names.insert(part.name);
    for (const InstanceRecord& record : runtime.objects)
        names.insert(record.name);
    for (const auto& [playerId, player] : runtime.players)
        names.insert(player.name);
    return names;
}

// The first disagreement between the index and the walk, or "".
std::string indexMismatch(RuntimeCore& runtime)
{
    // The names are gathered once, before any lookup, so every parent is asked the same names.
    const std::set<std::string> names = everyName(runtime);
    for (const Ref& parent : everyParent(runtime)) {
        // The children are copied in child order; walked points into this local vector, so it
        // stays valid until the comparison below.
        const std::vector<Ref> children = runtime.childrenOf(parent);
        for (const std::string& name : names) {
            const Ref* walked = nullptr;
            // The first match in child order wins, which is the rule the index must follow when
            // two children share a name.
            for (const Ref& child : children) {
                if (runtime.nameOf(child) == name) {
                    walked = &child;
                    break;
                }
            }
            Ref indexed;
            // indexed is read only when found is true.
            const bool found = runtime.findChild(parent, name, indexed);
            // The left side catches one finding a child and the other not; because of it, *walked
            // is dereferenced only when both found one, so walked cannot be null there.
            if (found != (walked != nullptr) || (found && !(indexed == *walked)))
                return "the index disagrees with the walk under " + runtime.nameOf(parent) + " for '" + name + "'";
        }
    }
    return "";
}

int checkIndex(lua_State* L)
{
    // Runs the whole comparison over the runtime behind this Lua state, so every check() walks
    // every parent and name.
    const std::string mismatch = indexMismatch(*runtimeOf(L));
    // luaL_error raises in the calling script and does not return; passing the text through "%s"
    // keeps a '%' in a child's name from being read as a format directive.
    if (!mismatch.empty())
        luaL_error(L, "%s", mismatch.c_str());
    // check() returns nothing to the script.
    return 0;
}

// kept(parent): whether the parent's list made earlier is still current,
// so that the next lookup under it makes nothing.
int listKept(lua_State* L)
{
    // Argument 1 must be an instance; the script gets one boolean, true only while a current list
    // exists for it.
    lua_pushboolean(L, runtimeOf(L)->childIndex.current(checkInstance(L, 1)) != nullptr);
    return 1;
}

class ChildrenByName : public ScriptFixture {
protected:
    // Each test starts from the same world with the recording callbacks; tests that need other
    // callbacks call freshWorld again.
    ChildrenByName() { freshWorld(recordingCallbacks()); }

    // The same small world and a new runtime over it, with the check and the
    // local player.
    void freshWorld(ScriptCallbacks callbacks, ScriptSide side = ScriptSide::Client)
    {
        // The old runtime is dropped before the parts and physics it was built over are cleared
        // and made again, so it never runs over a half-rebuilt world.
        runtime.reset();
        physics.clear();
        parts.clear();
        // Baseplate and Stuff sit directly under workspace; their indices are kept so tests can
        // edit those parts in place later.
        baseplate = addPart("Baseplate");
        stuff = addPart("Stuff");
        // Marking Stuff as a folder lets it hold Spawn and lets scripts parent parts to it, which
        // the reparenting and tool cases rely on.
        parts[stuff].isFolder = true;
        // Spawn under Stuff is the child the reparenting case moves between parents.
        addPart("Spawn", stuff);
        // A child whose name is a member's name.
        addPart("Parent", baseplate);
        // The runtime is rebuilt only after the parts exist, so its first lists are made over the
        // finished world.
        rebuild(std::move(callbacks), side);
        // Both natives are installed into the new runtime, since the globals of the previous one
        // went away with it.
        installGlobal("check", checkIndex);
        installGlobal("kept", listKept);
        // Player 1 named "Me" gives the scripts workspace.Me, game.Players.Me and a Backpack,
        // which the tool case moves a tool through.
        runtime->playerAdded(1, "Me", 10);
    }

    // What the script printed, after it checked the index at its end too.
    Lines checked(const std::string& source) { return printed(source + "\ncheck()"); }

    // Indices into parts, set by every freshWorld call.
    int baseplate = 0, stuff = 0;
};

// Changes scripts make, each between lookups that already made the lists.
TEST_F(ChildrenByName, ScriptChangesKeepLookupsEqualToTheOrderedWalk)
{
    // One script per case, with the lines it must print before its final check().
    struct Case {
        const char* what;
        const char* source;
        Lines expected;
    };
    // Every case calls check() between changes, so each change meets lists that lookups have
    // already made.
    const Case cases[] = {
        {"a renamed child: the old name misses, the new one hits", R"(
            local plate = workspace.Baseplate
            check()
            plate.Name = "Floor"
            check()
            print(workspace:FindFirstChild("Baseplate"), workspace.Floor == plate)
            plate.Name = "Baseplate"
            print(workspace.Baseplate == plate, workspace:FindFirstChild("Floor"))
        )",
         {"nil\ttrue", "true\tnil"}},
        {"two children of one name: the first in child order wins", R"(
            local function part(name)
                local p = Instance.new("Part")
                p.Name = name
                p.Parent = workspace
                return p
            end
            local a, b = part("Twin"), part("Twin")
            check()
            print(workspace.Twin == a)
            local c = part("Twin")
            print(workspace.Twin == a)
            a.Name = "Single"
            check()
            print(workspace.Twin == b)
            a.Name = "Twin"
            print(workspace.Twin == a)
            a.Parent = workspace.Stuff
            check()
            print(workspace.Twin == b, workspace.Stuff.Twin == a)
            b:Destroy()
            check()
            print(workspace.Twin == c)
            a.Parent = workspace
            print(workspace:FindFirstChild("Twin") == a)
        )",
         {"true", "true", "true", "true", "true\ttrue", "true", "true"}},
        {"parts come before objects in a parent's child order, whenever they arrive", R"(
            local box = Instance.new("Folder")
            box.Name = "Box"
            box.Parent = workspace
            check()
            print(workspace.Box == box)
            local part = Instance.new("Part", workspace)
            part.Name = "Box"
            check()
            print(workspace.Box == part, workspace.Box.ClassName)
            part.Parent = nil
            print(workspace.Box == box)
        )",
         {"true", "true\tPart", "true"}},
        {"reparenting between parents", R"(
            local spawn = workspace.Stuff.Spawn
            check()
            spawn.Parent = workspace.Baseplate
            check()
            print(workspace.Stuff:FindFirstChild("Spawn"), workspace.Baseplate.Spawn == spawn)
            local folder = Instance.new("Folder", workspace)
            folder.Name = "Bag"
            local inner = Instance.new("StringValue", folder)
            inner.Name = "Inner"
            check()
            inner.Parent = workspace.Stuff
            check()
            print(folder:FindFirstChild("Inner"), workspace.Stuff.Inner == inner)
            spawn.Parent = folder
            check()
            print(folder.Spawn == spawn, workspace.Baseplate:FindFirstChild("Spawn"))
        )",
         {"nil\ttrue", "nil\ttrue", "true\tnil"}},
        {"destroying a subtree", R"(
            local folder = Instance.new("Folder", workspace)
            folder.Name = "Bag"
            local inner = Instance.new("Folder", folder)
            inner.Name = "Inner"
            local leaf = Instance.new("Part", inner)
            leaf.Name = "Leaf"
            check()
            print(workspace.Bag.Inner.Leaf == leaf)
            folder:Destroy()
            check()
            print(workspace:FindFirstChild("Bag"), inner:FindFirstChild("Leaf"))
            workspace.Baseplate:Destroy()
            check()
            print(workspace:FindFirstChild("Baseplate"))
        )",
         {"true", "nil\tnil", "nil"}},
        {"clones", R"(
            local folder = Instance.new("Folder", workspace)
            folder.Name = "Bag"
            Instance.new("Part", folder).Name = "Leaf"
            check()
            local copy = folder:Clone()
            check()
            print(copy.Leaf ~= folder.Leaf, copy:FindFirstChild("Leaf").Parent == copy)
            copy.Parent = workspace
            check()
            print(workspace.Bag == folder)
            folder.Name = "Old"
            print(workspace.Bag == copy)
            local plate = workspace.Baseplate:Clone()
            plate.Parent = workspace
            check()
            print(workspace.Baseplate ~= plate)
        )",
         {"true\ttrue", "true", "true", "true"}},
        {"a child named like a member is reached through FindFirstChild", R"(
            local plate = workspace.Baseplate
            print(plate.Parent == workspace, plate:FindFirstChild("Parent").Name)
            plate:FindFirstChild("Parent").Name = "Name"
            check()
            print(plate:FindFirstChild("Parent"), plate:FindFirstChild("Name").Name, plate.Name)
        )",
         {"true\tParent", "nil\tName\tBaseplate"}},
        {"odd bytes, empty and overlong names", "local plate = workspace.Baseplate\n"
                                               "check()\n"
                                               "plate.Name = 'a\\0b'\n"
                                               "check()\n"
                                               "print(workspace['a\\0b'] == plate, workspace:FindFirstChild('a'))\n"
                                               "plate.Name = ''\n"
                                               "check()\n"
                                               "print(workspace:FindFirstChild('') == plate)\n"
                                               "plate.Name = string.rep('x', 70)\n"
                                               "check()\n"
                                               "print(workspace:FindFirstChild(string.rep('x', 70)),"
                                               " workspace:FindFirstChild(string.rep('x', 63)) == plate)",
         {"true\tnil", "true", "nil\ttrue"}},
        {"tools moving between a backpack and a character", R"(
            local me = game.Players.Me
            local tool = Instance.new("Tool")
            tool.Name = "Sword"
            tool.Equipped:Connect(function()
                check()
                print("equipped", workspace.Me.Sword == tool)
            end)
            tool.Parent = me.Backpack
            check()
            print(me.Backpack.Sword == tool, workspace.Me:FindFirstChild("Sword"))
            tool.Parent = workspace.Me
            check()
            print(me.Backpack:FindFirstChild("Sword"), workspace.Me.Sword == tool)
            tool:Destroy()
            check()
            print(workspace.Me:FindFirstChild("Sword"))
        )",
         {"true\tnil", "equipped\ttrue", "nil\ttrue", "nil"}},
        {"made without a parent: no list goes stale until it is parented", R"(
            local plate, stuff = workspace.Baseplate, workspace.Stuff
            check()
            local folder = Instance.new("Folder")
            folder.Name = "Baseplate"
            Instance.new("StringValue", folder).Name = "Inner"
            local part = Instance.new("Part")
            part.Name = "Baseplate"
            local plateCopy = plate:Clone()
            local folderCopy = folder:Clone()
            print(kept(workspace), kept(plate), kept(stuff), kept(game.ReplicatedStorage))
            check()
            print(workspace.Baseplate == plate, folderCopy.Inner ~= folder.Inner, folderCopy.Inner.Parent == folderCopy)
            part:Destroy()
            folder:Destroy()
            print(kept(workspace), kept(stuff))
            check()
            local later = Instance.new("Part")
            later.Name = "Baseplate"
            later.Parent = workspace
            check()
            print(workspace.Baseplate == plate, kept(stuff))
            plateCopy.Parent = stuff
            print(kept(workspace), kept(stuff))
            check()
            print(stuff.Baseplate == plateCopy)
            folderCopy.Parent = workspace
            check()
            plate.Name = "Plate"
            check()
            print(workspace.Baseplate == later)
        )",
         {"true\ttrue\ttrue\ttrue", "true\ttrue\ttrue", "true\ttrue", "true\ttrue", "true\tfalse", "true",
          "true"}},
        {"parts leaving a folder for a refused parent, and parts in tools", R"(
            local bag = Instance.new("Folder", workspace)
            bag.Name = "Bag"
            local brick = Instance.new("Part", bag)
            brick.Name = "Brick"
            check()
            print(pcall(function() brick.Parent = game.Players end))
            check()
            print(bag:FindFirstChild("Brick"), workspace.Brick == brick)
            local tool = Instance.new("Tool", workspace)
            tool.Name = "Kit"
            brick.Parent = tool
            check()
            print(workspace:FindFirstChild("Brick"), tool.Brick == brick)
            local copy = tool:Clone()
            copy.Parent = workspace.Stuff
            check()
            print(workspace.Stuff.Kit.Brick ~= brick)
            tool:Destroy()
            check()
            print(brick.Parent, workspace:FindFirstChild("Kit"))
            copy.Brick:Destroy()
            check()
            print(workspace.Stuff.Kit:FindFirstChild("Brick"))
        )",
         {"false\tTest:7: parts can only be parented to workspace, a part, a Folder or a Tool", "nil\ttrue",
          "nil\ttrue", "true", "nil\tnil", "nil"}},
        {"remotes made by name", R"(
            local storage = game.ReplicatedStorage
            check()
            local ping = storage.Ping
            check()
            print(storage:FindFirstChild("Ping") == ping, storage.Ping == ping)
        )",
         {"true\ttrue"}},
    };
    // Each case gets a fresh world and runtime, so renames, clones and destroys from one case
    // cannot reach the next.
    for (const Case& c : cases) {
        // Failures inside the loop are labelled with the case's description.
        SCOPED_TRACE(c.what);
        freshWorld(recordingCallbacks());
        // checked() appends one more check(), so the state left at the end of each script is
        // compared too.
        EXPECT_EQ(checked(c.source), c.expected);
    }
}

// The host changes the world's parts between its calls into the runtime; a
// list made before must not survive them.
TEST_F(ChildrenByName, ServerPartsArrivingRenamedAndLeavingAreSeen)
{
    // Ids below the count name the part of that index, as after a full
    // world state.
    resetReplicatedWorld(int(parts.size()));
    // This first lookup makes workspace's list before any host change, so every change below meets
    // a list in use.
    ASSERT_EQ(checked("print(workspace.Baseplate.Name)"), (Lines {"Baseplate"}));

    // A waiting script made its lists in an earlier step.
    run("Waiter", R"(
        local plate = workspace.Baseplate
        task.wait()
        check()
        print(workspace:FindFirstChild("Baseplate"), workspace.Floor == plate)
    )");
    // The part is copied, renamed and sent through applyPartUpdate as a host update would, outside
    // any script call.
    Part renamed = parts[baseplate];
    renamed.name = "Floor";
    applyPartUpdate(baseplate, renamed, parts, physics);
    // Output is cleared so the lines taken after the step come from the waiting script alone.
    output.clear();
    // The step resumes the Waiter after task.wait(); its check() and lookups must see Floor, not
    // Baseplate.
    step(0.1f);
    EXPECT_EQ(takeLines(), (Lines {"nil\ttrue"}));

    // A new part of the same name comes later in child order.
    Part arriving;
    // Id 1000 is far past the part count, so it arrives as a new part; the renamed Baseplate is
    // still first in GetChildren and still answers Floor.
    arriving.name = "Floor";
    applyPartUpdate(1000, arriving, parts, physics);
    EXPECT_EQ(checked("print(workspace.Floor == workspace:GetChildren()[1], #workspace:GetChildren())"),
              (Lines {"true\t4"}));

    // Removing the first reveals the second.
    Part removed = parts[baseplate];
    // Destroying Baseplate through an update leaves the arrived part, second in workspace's child
    // order, as the one answering Floor.
    removed.destroyed = true;
    applyPartUpdate(baseplate, removed, parts, physics);
    EXPECT_EQ(checked("print(workspace.Floor == workspace:GetChildren()[2])"), (Lines {"true"}));

    // A whole new world reuses the part indices under other names.
    loadWorldState(
        2,
        [](uint32_t i) {
            Part part;
            part.name = i == 0 ? "Hill" : "Stuff";
            return part;
        },
        parts, physics);
    EXPECT_EQ(checked(R"(
        print(workspace:FindFirstChild("Floor"), workspace:FindFirstChild("Baseplate"), workspace.Hill.Name)
        print(#workspace.Stuff:GetChildren(), workspace.Stuff:FindFirstChild("Spawn"))
    )"),
              (Lines {"nil\tnil\tHill", "0\tnil"}));
    // The replicated setup made at the start is reset before the test ends.
    resetReplicatedWorld();
}

TEST_F(ChildrenByName, PlayersAndCharactersAppearingAndLeavingAreSeen)
{
    // Asking for Ann before she exists makes the lists under workspace and Players first.
    ASSERT_EQ(checked("print(workspace.Me.Humanoid.Name, game.Players:FindFirstChild('Ann'))"),
              (Lines {"Humanoid\tnil"}));
    // Adding player 2 must show up both as a Model in workspace and as a player under Players.
    runtime->playerAdded(2, "Ann", 20);
    EXPECT_EQ(checked("print(workspace.Ann.ClassName, game.Players.Ann.Name)"), (Lines {"Model\tAnn"}));

    // A part of the player's name comes before the character.
    addPart("Ann");
    EXPECT_EQ(checked("print(workspace.Ann.ClassName)"), (Lines {"Part"}));
    // The part is marked destroyed directly in the vector, without any runtime call, and the next
    // lookup must fall back to the character.
    parts.back().destroyed = true;
    EXPECT_EQ(checked("print(workspace.Ann.ClassName)"), (Lines {"Model"}));

    // Removing player 2 must clear both the character and the player entry from their parents'
    // lookups.
    runtime->playerRemoving(2);
    EXPECT_EQ(checked("print(workspace:FindFirstChild('Ann'), game.Players:FindFirstChild('Ann'))"),
              (Lines {"nil\tnil"}));
}

// Inside a script's run the host can change parts too: a character that
// died makes way for a new one, which the Died handlers already see.
TEST_F(ChildrenByName, PartsTheHostChangesInsideItsCallbacksAreSeen)
{
    ScriptCallbacks callbacks = recordingCallbacks();
    // When a humanoid's health reaches zero or below, the host adds a part from inside the
    // runtime's own callback.
    callbacks.humanoidChanged = [this](int, const HumanoidState& state) {
        // Any health above zero leaves the parts alone.
        if (state.health > 0.0f)
            return;
        Part respawned;
        respawned.name = "Respawned";
        // The part is pushed straight into parts, while the script that set Health is still
        // running.
        parts.push_back(respawned);
    };
    // The world is rebuilt so the new runtime uses the callbacks with this respawn step.
    freshWorld(callbacks);
    // The Died handler prints first and already finds Respawned; the line after Health = 0 finds
    // it as well.
    EXPECT_EQ(checked(R"(
        local humanoid = workspace.Me.Humanoid
        humanoid.Died:Connect(function()
            check()
            print("died", workspace:FindFirstChild("Respawned"))
        end)
        humanoid.Health = 0
        print(workspace.Respawned.Name)
    )"),
              (Lines {"died\tRespawned", "Respawned"}));
}

} // namespace
