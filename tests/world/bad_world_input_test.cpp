#include "world_fixture.h"

#include "platform/finite.h"
#include "world/server_parts.h"

#include <cmath>
#include <limits>

namespace {

using BadWorldInputTest = WorldFixture;

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

RecordSpec loose(glm::vec3 position, glm::vec3 size = glm::vec3(1), glm::vec3 rotation = glm::vec3(0))
{
    return {.name = "Crate", .position = position, .size = size, .rotation = rotation, .anchored = false};
}

}

// One record with broken numbers must not take the simulation down with it.
TEST_F(BadWorldInputTest, PartsWithBrokenNumbersGetNoBodyAndTheWorldStaysSound)
{
    const RecordSpec broken[] = {
        loose({kNan, 5, 0}),
        loose({0, kInf, 0}),
        loose({0, 5, 0}, {1, 1, kNan}),
        loose({0, 5, 0}, {1, kInf, 1}),
        loose({0, 5, 0}, {0, 1, 1}),
        loose({0, 5, 0}, {1, -2, 1}),
        loose({0, 5, 0}, glm::vec3(1), {0, kNan, 0}),
        loose({0, 5, 0}, glm::vec3(1), {-kInf, 0, 0}),
    };
    RecordSpec floor {.name = "Floor", .position = {0, -0.5f, 0}, .size = {50, 1, 50}};
    std::vector<RecordSpec> records {floor, loose({0, 3, 0})};
    for (const RecordSpec& r : broken) {
        records.push_back(r);
        records.back().shape = PartShape(records.size() % 3); // blocks, balls and wedges
    }
    load(records);
    for (size_t i = 2; i < parts.size(); ++i)
        EXPECT_EQ(physics.bodyOf(&parts[i]), nullptr) << i;

    applyPartUpdate(500, partFromSpec(loose({0, kNan, 0})), parts, physics);
    EXPECT_EQ(physics.bodyOf(&parts.back()), nullptr);

    run(2.0f);
    EXPECT_NEAR(parts[1].position.y, 0.5f, 0.05f);
    EXPECT_LT(parts[1].position.y, 3.0f);
    EXPECT_TRUE(isFinite(parts[1].position));
    EXPECT_TRUE(isFinite(parts[1].rotation));
}
