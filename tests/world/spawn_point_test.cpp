#include "world/part.h"
#include "world/character.h"

#include <deque>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

TEST(SpawnPoint, FirstUsableSpawnLocationOrTheDefault)
{
    auto world = [](std::vector<std::pair<bool, glm::vec3>> spec) {
        std::deque<Part> parts;
        for (auto [spawn, position] : spec) {
            parts.emplace_back();
            parts.back().isSpawnLocation = spawn;
            parts.back().position = position;
        }
        return parts;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(spawnPoint(world({})), glm::vec3(0, 10, 0));
    EXPECT_EQ(spawnPoint(world({{false, {1, 1, 1}}})), glm::vec3(0, 10, 0));
    EXPECT_EQ(spawnPoint(world({{false, {1, 1, 1}}, {true, {2, 0, 3}}, {true, {9, 9, 9}}})), glm::vec3(2, 5, 3));
    // A spawn location with a broken position is passed over.
    EXPECT_EQ(spawnPoint(world({{true, {nan, 0, 0}}, {true, {1, 2, 3}}})), glm::vec3(1, 7, 3));
    EXPECT_EQ(spawnPoint(world({{true, {0, -std::numeric_limits<float>::infinity(), 0}}})), glm::vec3(0, 10, 0));
    // So is one too far out for the simulation to place a body there.
    EXPECT_EQ(spawnPoint(world({{true, {3e38f, 0, 0}}, {true, {0, 1e30f, 0}}, {true, {4, 0, 4}}})), glm::vec3(4, 5, 4));
}
