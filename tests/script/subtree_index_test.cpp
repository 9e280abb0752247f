// Destroy and Clone of whole trees, a step's Debris and a player's leaving:
// what goes and what is copied, and that each walks the runtime's objects
// and parts once, however many members the tree has, and a run of them
// once while nothing moved.
#include "script_fixture.h"

#include "script/runtime_core.h"

#include <string>

namespace {

class SubtreeWalks : public ScriptFixture {
protected:
    // A new world of 80 parts: P0 to P40 loose, P41 to P79 each under the
    // one before it.
    void makeWorld()
    {
        runtime.reset();
        physics.clear();
        parts.clear();
        for (int i = 0; i < 80; ++i)
            addPart("P" + std::to_string(i), i > 40 ? i - 1 : -1);
        rebuild(recordingCallbacks());
    }
};

// `tree`: a chain of 30 folders under workspace, each owning one loose
// part; P40 (with the 39 parts below it) owned by the last, and a folder
// under P42. count() gives the objects and parts below workspace.
constexpr const char* kTree = R"(
    local function descendants(node, out)
        for _, child in node:GetChildren() do
            table.insert(out, child)
            descendants(child, out)
        end
        return out
    end
    local function named(name)
        for _, p in descendants(workspace, {}) do if p.Name == name then return p end end
    end
    tree = Instance.new("Folder")
    tree.Parent = workspace
    local parent = tree
    for i = 1, 30 do
        local folder = Instance.new("Folder")
        folder.Parent = parent
        named("P" .. i).Parent = folder
        parent = folder
    end
    named("P40").Parent = parent
    Instance.new("Folder").Parent = named("P42")
    local function count()
        local objects, partsLeft = 0, 0
        for _, node in descendants(workspace, {}) do
            if node:IsA("BasePart") then partsLeft += 1 else objects += 1 end
        end
        return objects, partsLeft
    end
    print(count())
)";

TEST_F(SubtreeWalks, EachWalkPassesOverTheObjectsAndPartsOnce)
{
    struct Case {
        const char* name;
        const char* change;
        const char* counted; // the objects and parts under workspace after it
    };
    const Case cases[] = {
        // The 31 folders go with the 70 parts they own and hang below them,
        // and the folder under P42; the loose P0 and P31 to P39 stay.
        {"the tree destroyed", "tree:Destroy()", "0\t10"},
        // A copy of each folder and of the 31 parts they own; the parts
        // below P40, and the folder below them, stay the original's.
        {"the tree copied", "tree:Clone().Parent = workspace", "63\t111"},
        // Every part goes, and the folder under P42 with it.
        {"every part given to the Debris", R"(
            for _, p in descendants(workspace, {}) do
                if p:IsA("BasePart") then game:GetService("Debris"):AddItem(p, 0.1) end
            end)",
         "31\t0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        run("Tree", std::string(kTree) + "task.delay(0.1, function()\n" + c.change +
                        "\ntask.wait(0.5) print(count()) end)");
        EXPECT_EQ(takeLines(), std::vector<std::string> {"32\t80"}) << allOutput();
        const uint64_t passes = runtime->core().subtreePasses;
        step(0.25f, 4);
        EXPECT_LE(runtime->core().subtreePasses - passes, 3u);
        EXPECT_EQ(takeLines(), std::vector<std::string> {c.counted}) << allOutput();
    }
}

// A game clearing its map destroys each part and folder in turn: one
// listing of the parts, and one of the objects, serves every Destroy while
// no parent can have changed, and a folder's parts are found without a look
// at every owned part. A parent the host set, or a script's Parent set,
// between two Destroys is seen by the next.
TEST_F(SubtreeWalks, DestroysOneByOneListTheWorldOnceAndSeeParentsSetBetween)
{
    makeWorld();
    run("Clear", R"(
        local bin = Instance.new("Folder")
        bin.Parent = workspace
        workspace.P1.Parent = bin
        local folders = {}
        for i = 1, 20 do
            folders[i] = Instance.new("Folder")
            folders[i].Parent = workspace
            Instance.new("Folder").Parent = folders[i]
        end
        local holder, inner = Instance.new("Folder"), Instance.new("Folder")
        holder.Parent, inner.Parent = workspace, workspace
        local p25, p41 = workspace.P25, workspace.P40.P41
        task.delay(0.1, function()
            for _, folder in folders do folder:Destroy() end
            for i = 2, 20 do workspace["P" .. i]:Destroy() end
            print(#workspace:GetChildren(), #bin:GetChildren())
            inner.Parent = holder
            holder:Destroy()
        end)
        task.delay(0.6, function()
            workspace.P21:Destroy()
            local loose = bin.P1
            loose.Parent = workspace
            workspace.P40.Parent = loose
            loose:Destroy()
            -- A destroyed part's Parent is locked.
            local function gone(part) return not pcall(function() part.Parent = workspace end) end
            print(gone(p25), gone(p41), gone(inner), #workspace:GetChildren())
        end)
    )");
    const uint64_t passes = runtime->core().subtreePasses;
    step(0.25f, 2);
    EXPECT_LE(runtime->core().subtreePasses - passes, 3u);
    EXPECT_EQ(takeLines(), std::vector<std::string> {"24\t1"}) << allOutput();
    // The host moves P25 below P21; P40 takes the 39 parts below it along.
    parts[25].parent = 21;
    step(0.25f, 2);
    EXPECT_EQ(takeLines(), std::vector<std::string> {"true\ttrue\ttrue\t19"}) << allOutput();
}

} // namespace
