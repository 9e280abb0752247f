// The properties of the world's parts as scripts read and write them, and
// what the writes do to the parts' bodies.
#include "script_fixture.h"

#include "script/script_runtime.h"
#include "world/physics_body.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace {

// Fixture with two parts, a plate with every field set and a default-sized cylinder; it records
// their indices and the part index of each partChanged report.
class PartProperties : public ScriptFixture {
protected:
    PartProperties()
    {
        Part plate;
        plate.name = "Plate";
        plate.position = {1.0f, 2.0f, 3.0f};
        plate.size = {4.0f, 0.5f, 8.0f};
        plate.color = {0.5f, 0.25f, 1.0f};
        plate.rotation = {0.0f, 90.0f, 0.0f};
        plate.transparency = 0.25f;
        parts.push_back(plate);
        // A body is made for each part before rebuild, so the runtime sees both parts with their
        // bodies; parts is a deque, so &parts.back() stays valid as the next part is pushed.
        physics.addPart(&parts.back());
        // The index is taken right after the push, while the plate is the last element.
        this->plate = int(parts.size()) - 1;
        Part cylinder;
        cylinder.name = "Drum";
        cylinder.shape = PartShape::Cylinder;
        parts.push_back(cylinder);
        physics.addPart(&parts.back());
        drum = int(parts.size()) - 1;
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.partChanged = [this](int index) { changed.push_back(index); };
        // The runtime is built only after both parts exist, so workspace.Plate and workspace.Drum
        // resolve.
        rebuild(callbacks);
    }

    // Indices into parts, used to reach each part's fields and body directly.
    int plate = 0, drum = 0;
    std::vector<int> changed;
};

TEST_F(PartProperties, ReadsGiveTheCurrentFields)
{
    // With the 90° turn about Y, LookVector points along -X. Orientation and Rotation read the
    // same value, and Touched returns the same Instance on each read.
    EXPECT_EQ(printed(R"(
        local p = workspace.Plate
        print(p.Position, p.Size, p.Color, p.Transparency)
        print(p.Orientation == p.Rotation, p.Rotation.Y, p.Anchored, p.CanCollide)
        print(p.Shape, workspace.Drum.Shape, p.Velocity, p.AssemblyLinearVelocity)
        print(p.CFrame.Position, (p.CFrame.LookVector - Vector3.new(-1, 0, 0)).Magnitude < 1e-5)
        print(p.Touched == p.Touched, typeof(p.Touched))
    )"),
              (std::vector<std::string> {
                  "1, 2, 3\t4, 0.5, 8\t0.5, 0.25, 1\t0.25",
                  "true\t90\ttrue\ttrue",
                  "Enum.PartType.Block\tEnum.PartType.Cylinder\t0, 0, 0\t0, 0, 0",
                  "1, 2, 3\ttrue",
                  "true\tInstance",
              }));
}

TEST_F(PartProperties, WritesClampAndStore)
{
    // Traced clamps: Transparency 5 becomes 1, colour channels clamp to 0..1, Size axes clamp to
    // 0.05..512, and a 70-byte Name keeps 63 bytes, which is why FindFirstChild finds it by 63
    // x's. Anchored = nil reads back false.
    EXPECT_EQ(printed(R"(
        local p = workspace.Plate
        p.Transparency = 5
        p.Color = Color3.new(2, -1, 0.5)
        p.Size = Vector3.new(0, 1000, -3)
        p.Name = string.rep("x", 70)
        print(p.Transparency, p.Color, p.Size, #p.Name)
        workspace:FindFirstChild(string.rep("x", 63)).Anchored = nil
        p.CanCollide = false
        print(p.Anchored, p.CanCollide)
    )"),
              (std::vector<std::string> {"1\t1, 0, 0.5\t0.05, 512, 0.05\t63", "false\tfalse"}));
    EXPECT_EQ(parts[plate].size, glm::vec3(0.05f, 512.0f, 0.05f));
    ASSERT_NE(physics.bodyOf(&parts[plate]), nullptr);
    // Unanchoring turns the plate's body dynamic.
    EXPECT_EQ(bodyType(physics.bodyOf(&parts[plate])), BodyType::Dynamic);
    // Six reports, one for each successful write.
    EXPECT_EQ(changed.size(), 6u);
}

TEST_F(PartProperties, ShapeWritesKeepOnlyBallsAndWedges)
{
    // Ball and Wedge are stored as given, a Cylinder write stores Block, and a plain number raises
    // without changing the shape.
    EXPECT_EQ(printed(R"(
        local p = workspace.Plate
        p.Shape = Enum.PartType.Ball
        print(p.Shape)
        p.Shape = "Wedge"
        print(p.Shape)
        p.Shape = Enum.PartType.Cylinder
        print(p.Shape)
        print(pcall(function() p.Shape = 1 end))
        print(p.Shape)
    )"),
              (std::vector<std::string> {"Enum.PartType.Ball", "Enum.PartType.Wedge", "Enum.PartType.Block",
                                         "false\tTest:9: expected Enum.PartType",
                                         "Enum.PartType.Block"}));
    EXPECT_EQ(parts[plate].shape, PartShape::Block);
    // The plate keeps a body after the shape changes.
    EXPECT_NE(physics.bodyOf(&parts[plate]), nullptr);
}

TEST_F(PartProperties, AnUnanchoredPartFallsAndItsBodyAnswersReads)
{
    run("Drop", "workspace.Plate.Anchored = false");
    // Thirty steps of 1/60 s give half a second of falling from y = 2.
    for (int i = 0; i < 30; ++i)
        physics.step(1.0f / 60.0f);
    const float bodyY = bodyPosition(physics.bodyOf(&parts[plate])).y;
    EXPECT_LT(bodyY, 1.9f);
    // The body turned the part a quarter about Y; a move keeps that turn and
    // goes to the body at once.
    EXPECT_EQ(printed(R"(
        local p = workspace.Plate
        print(math.abs(p.Rotation.Y - 90) < 0.01, p.Position.Y < 1.9)
        p.Position = Vector3.new(10, 50, 10)
        print(p.Position, math.abs(p.Orientation.Y - 90) < 0.01)
        p.Velocity = Vector3.new(0, 5, 0)
        print(p.Velocity)
    )"),
              (std::vector<std::string> {"true\ttrue", "10, 50, 10\ttrue", "0, 5, 0"}));
    // The Position write moved the body itself, not only the part's fields.
    EXPECT_EQ(bodyPosition(physics.bodyOf(&parts[plate])), glm::vec3(10.0f, 50.0f, 10.0f));
}

TEST_F(PartProperties, VelocityWritesOnPartsTheSimulationDoesNotMoveDoNothing)
{
    // Neither velocity write changes what is read back.
    EXPECT_EQ(printed(R"(
        workspace.Plate.Velocity = Vector3.new(1, 2, 3)
        workspace.Drum.AssemblyLinearVelocity = Vector3.new(1, 2, 3)
        print(workspace.Plate.Velocity, workspace.Drum.Velocity)
    )"),
              (std::vector<std::string> {"0, 0, 0\t0, 0, 0"}));
    // No partChanged report comes from these writes.
    EXPECT_TRUE(changed.empty());
}

TEST_F(PartProperties, CFrameWritesPlaceAndTurnTheBody)
{
    // The CFrame write sets position and a 30° turn about Z. The later Orientation write replaces
    // the turn and keeps the position.
    EXPECT_EQ(printed(R"(
        local p = workspace.Plate
        p.CFrame = CFrame.new(5, 6, 7) * CFrame.Angles(0, 0, math.rad(30))
        print(p.Position, math.floor(p.Rotation.Z + 0.5), math.abs(p.Rotation.Y))
        p.Orientation = Vector3.new(45, 0, 0)
        print(p.Position, p.Rotation)
    )"),
              (std::vector<std::string> {"5, 6, 7\t30\t0", "5, 6, 7\t45, 0, 0"}));
    // The body follows the CFrame write to 5, 6, 7.
    EXPECT_EQ(bodyPosition(physics.bodyOf(&parts[plate])), glm::vec3(5.0f, 6.0f, 7.0f));
}

TEST_F(PartProperties, BadWritesFailAndLeaveThePartAlone)
{
    struct Case {
        const char* statement;
        const char* error;
    };
    // Each case is a wrong type, a member that cannot be set, or an unknown shape name, and must
    // fail with exactly this text.
    const Case cases[] = {
        {"workspace.Plate.Size = 5", "invalid argument #3 to '__newindex' (Vector3 expected, got number)"},
        {"workspace.Plate.Color = Vector3.one", "invalid argument #3 to '__newindex' (Color3 expected, got Vector3)"},
        {"workspace.Plate.CFrame = Vector3.one", "invalid argument #3 to '__newindex' (CFrame expected, got Vector3)"},
        {"workspace.Plate.Transparency = 'x'", "invalid argument #3 to '__newindex' (number expected, got string)"},
        {"workspace.Plate.Name = {}", "invalid argument #3 to '__newindex' (string expected, got table)"},
        {"workspace.Plate.Reflectance = 1", "Reflectance is not a settable property of Part"},
        {"workspace.Plate.Shape = 'Round'", "'Round' is not a valid PartType"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.statement), c.error) << c.statement;
    // The failures left the plate's stored fields unchanged.
    EXPECT_EQ(parts[plate].size, glm::vec3(4.0f, 0.5f, 8.0f));
    EXPECT_EQ(parts[plate].name, "Plate");
    // A failed write sends no change report.
    EXPECT_TRUE(changed.empty());
}

TEST_F(PartProperties, HostileNumbersLeaveTheBodySound)
{
    // NaN and infinite sizes fall to the 0.05..512 range (NaN to 0.05, +inf to 512, -inf to 0.05),
    // and NaN transparency becomes 0. The later position, turn, velocity and impulse writes must
    // not leave the body with non-finite state.
    EXPECT_EQ(printed(R"(
        local p = workspace.Plate
        local nan, huge = 0/0, math.huge
        p.Size = Vector3.new(nan, huge, -huge)
        p.Transparency = nan
        p.Anchored = false
        p.Position = Vector3.new(nan, 1, 1)
        p.Orientation = Vector3.new(huge, nan, 1e30)
        p.CFrame = CFrame.new(nan, nan, nan)
        p.Velocity = Vector3.new(nan, huge, 0)
        p:ApplyImpulse(Vector3.new(huge, 0, 0))
        print(p.Size, p.Transparency)
    )"),
              (std::vector<std::string> {"0.05, 512, 0.05\t0"}));
    ASSERT_NE(physics.bodyOf(&parts[plate]), nullptr);
    // Stepping afterwards checks that the body still simulates to a finite position.
    for (int i = 0; i < 5; ++i)
        physics.step(1.0f / 60.0f);
    const glm::vec3 position = bodyPosition(physics.bodyOf(&parts[plate]));
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
}

TEST_F(PartProperties, APartOutOfTheWorldRaisesForEveryKey)
{
    // The script takes its reference first and then waits, so every access below runs after both
    // parts are gone.
    run("Keeper", R"(
        local p = workspace.Plate
        wait(0.1)
        for _, f in ipairs({function() return p.Size end, function() return p.Anything end,
                            function() p.Size = Vector3.one end}) do
            print(select(2, pcall(f)))
        end
    )");
    // Both parts leave the deque, so the plate's index no longer points to a part.
    parts.pop_back();
    parts.pop_back();
    step(0.2f);
    // All three accesses raise the same error: the Size read, the unknown key and the Size write.
    EXPECT_EQ(outputCount("part no longer exists"), 3) << allOutput();
}

// Reads find a part by its index the way the world had it when last asked;
// the host replacing or shrinking the world between its calls must show,
// never the parts that were there before.
TEST_F(PartProperties, HeldPartsFollowTheHostReplacingTheWorld)
{
    // Each wait lets the host change the world between prints. The first print sees the Plate, the
    // second sees whatever the host put at the same index, and the third, after the world is
    // emptied, reads Name as "" while Size raises.
    run("Keeper", R"(
        local p = workspace.Plate
        print(p.Name, p.Size)
        wait(0.1)
        print(p.Name, p.Size)
        wait(0.1)
        print(p.Name == "", pcall(function() return p.Size end))
    )");
    // The bodies are dropped before parts is swapped, so no body is left tied to a part that is
    // about to be cleared.
    physics.clear();
    // There are as many stones as parts, so the plate's index now holds a stone.
    std::deque<Part> stones(parts.size());
    for (Part& stone : stones) {
        stone.name = "Stone";
        stone.size = {2.0f, 2.0f, 2.0f};
    }
    parts.swap(stones);
    // After the swap, stones holds the old parts; clearing it frees them, so the runtime can only
    // see the new stones.
    stones.clear();
    // 0.15 s resumes the script past its first wait.
    step(0.15f);
    parts.clear();
    // With parts now empty, the second wait ends and the held part reads as gone.
    step(0.15f);
    EXPECT_EQ(takeLines(), (std::vector<std::string> {"Plate\t4, 0.5, 8", "Stone\t2, 2, 2",
                                                      "true\tfalse\tKeeper:7: part no longer exists"}));
}

} // namespace
