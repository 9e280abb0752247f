#pragma once

#include "world/part.h"
#include "world/physics_world.h"
#include "world/world_state.h"

#include <deque>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

// A real physics world and the parts it simulates: the client's played
// world, emptied before and after each test.
class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty();
        physics.init();
    }
    void TearDown() override { empty(); }

    void empty()
    {
        physics.clear();
        parts.clear();
    }

    Part& add(const Part& part)
    {
        parts.push_back(part);
        physics.addPart(&parts.back());
        return parts.back();
    }

    // Steps at 60 frames a second.
    void run(float seconds)
    {
        for (int frame = 0; frame < int(seconds * 60.0f + 0.5f); ++frame)
            physics.step(1.0f / 60.0f);
    }

    PhysicsWorld& physics = worldState.world.physics;
    std::deque<Part>& parts = worldState.world.parts;
};

inline Part makePart(PartShape shape, glm::vec3 position, glm::vec3 size = glm::vec3(1.0f), bool anchored = true)
{
    Part part;
    part.shape = shape;
    part.position = position;
    part.size = size;
    part.anchored = anchored;
    return part;
}

// A large anchored slab whose top face is y = 0.
inline Part floorPart() { return makePart(PartShape::Block, {0, -0.5f, 0}, {200, 1, 200}); }

// Two quaternions name the same rotation when they agree up to sign.
inline float rotationDistance(const glm::quat& a, const glm::quat& b)
{
    return 1.0f - std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
}
