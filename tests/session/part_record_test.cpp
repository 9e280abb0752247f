/*
 * Checks decodePartRecord against records written field by field. Every value must land in its
 * Part member, flag bits map to booleans with high bits ignored, the shape is clamped, the parent
 * is mapped through network ids, and a name that fills its whole field stays bounded. The fixture
 * sets up the replicated world the parent mapping reads and resets it after each test.
 */
#include "session/part_record.h"
#include "session/protocol_records.h"
#include "world/world_state.h"

#include "wire_writer.h"

#include <gtest/gtest.h>

namespace {

struct RecordFields {
    int32_t shape = 0;
    std::string name = "Brick";
    int32_t parent = -1;
    uint8_t flags = 0;
    // Bits 0x01 and 0x02 of the physics byte are anchored and canCollide, so the default record
    // sets both.
    uint8_t physicsFlags = 0x03;
};

// Written field by field from the record table, independent of the client's
// struct layout.
std::vector<uint8_t> encodeRecord(const RecordFields& f)
{
    testserver::WireWriter w;
    // Up to the flags byte the record is 4 + 64 + 4 + 1 = 73 bytes; four 12-byte vec3, two floats,
    // the physics byte and a float bring it to 134, which the first test checks against
    // sizeof(PartRecord).
    w.i32(f.shape).text(f.name, 64).i32(f.parent).u8(f.flags)
        .vec3(1, 2, 3).vec3(4, 5, 6).vec3(0.1f, 0.2f, 0.3f).vec3(10, 20, 30)
        .f32(0.25f).f32(0.5f).u8(f.physicsFlags).f32(7.5f);
    return w.data();
}

class PartRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With 10 here, the parent test expects wire parents 3 and 9 kept and 10 turned into -1.
        resetReplicatedWorld(10);
        // Network id 900 maps to index 42; 901, absent from the map, decodes to -1.
        worldState.world.replicated.partIndexById = {{900, 42}};
    }
    void TearDown() override
    {
        resetReplicatedWorld();
    }
};

}

TEST_F(PartRecordTest, CopiesEveryFieldFromItsOffset)
{
    std::vector<uint8_t> bytes = encodeRecord({});
    ASSERT_EQ(bytes.size(), sizeof(PartRecord));
    Part part = decodePartRecord(bytes.data());
    EXPECT_EQ(part.name, "Brick");
    EXPECT_EQ(part.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(part.size, glm::vec3(4, 5, 6));
    EXPECT_EQ(part.color, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(part.rotation, glm::vec3(10, 20, 30));
    EXPECT_FLOAT_EQ(part.transparency, 0.25f);
    EXPECT_FLOAT_EQ(part.reflectance, 0.5f);
    EXPECT_FLOAT_EQ(part.auxValue, 7.5f);
    // What the wire doesn't carry keeps the defaults.
    EXPECT_EQ(part.velocity, glm::vec3(0));
    EXPECT_EQ(part.faceTexId, 0u);
}

TEST_F(PartRecordTest, FlagBitsAndIgnoredHighBits)
{
    struct Case {
        uint8_t flags, physics;
        bool folder, face, spawn, destroyed, anchored, canCollide;
    };
    // The 0xF0 and 0xFC rows set only bits outside the four flag bits and two physics bits, and
    // every boolean stays false.
    const Case cases[] = {
        {0x00, 0x00, false, false, false, false, false, false},
        {0x01, 0x01, true, false, false, false, true, false},
        {0x02, 0x02, false, true, false, false, false, true},
        {0x04, 0x00, false, false, true, false, false, false},
        {0x08, 0x03, false, false, false, true, true, true},
        {0xF0, 0xFC, false, false, false, false, false, false},
        {0xFF, 0xFF, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        RecordFields fields;
        fields.flags = c.flags;
        fields.physicsFlags = c.physics;
        Part part = decodePartRecord(encodeRecord(fields).data());
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " physics " << int(c.physics));
        EXPECT_EQ(part.isFolder, c.folder);
        EXPECT_EQ(part.hasFace, c.face);
        EXPECT_EQ(part.isSpawnLocation, c.spawn);
        EXPECT_EQ(part.destroyed, c.destroyed);
        EXPECT_EQ(part.anchored, c.anchored);
        EXPECT_EQ(part.canCollide, c.canCollide);
    }
}

TEST_F(PartRecordTest, ShapeIsClampedAndParentMappedThroughNetworkIds)
{
    // Shapes below 0 become 0 and shapes above 3 become 3.
    const std::pair<int32_t, int> shapes[] = {{-2, 0}, {0, 0}, {2, 2}, {3, 3}, {7, 3}};
    for (auto [wire, expected] : shapes) {
        RecordFields fields;
        fields.shape = wire;
        EXPECT_EQ(int(decodePartRecord(encodeRecord(fields).data()).shape), expected) << wire;
    }
    const std::pair<int32_t, int> parents[] = {{-5, -1}, {3, 3}, {9, 9}, {10, -1}, {900, 42}, {901, -1}};
    for (auto [wire, expected] : parents) {
        RecordFields fields;
        fields.parent = wire;
        EXPECT_EQ(decodePartRecord(encodeRecord(fields).data()).parent, expected) << wire;
    }
}

TEST_F(PartRecordTest, FullNameFieldHasNoTerminator)
{
    testserver::WireWriter w;
    // fullText fills all 64 name bytes; zeros pads from byte 73 to the record's 134.
    w.i32(0).fullText("N", 64).i32(-1).u8(0).zeros(134 - 73);
    Part part = decodePartRecord(w.data().data());
    EXPECT_EQ(part.name.size(), 64u);
}
