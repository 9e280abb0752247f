/*
 * Checks the camera's direction vectors for given yaw and pitch, the pitch clamp under mouse
 * movement, and the projection's fixed 45 degree field of view with planes at 0.1 and 1000.
 */
#include "graphics/camera.h"

#include <cmath>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

TEST(Camera, StartsLookingDownMinusZ)
{
    Camera camera({0, 5, 10}, {0, 1, 0}, -90, 0);
    EXPECT_NEAR(camera.front.z, -1.0f, 1e-6f);
    EXPECT_NEAR(camera.right.x, 1.0f, 1e-6f);
    EXPECT_NEAR(camera.up.y, 1.0f, 1e-6f);
    // Yaw 0 faces +x.
    Camera east({0, 0, 0}, {0, 1, 0}, 0, 0);
    EXPECT_NEAR(east.front.x, 1.0f, 1e-6f);
}

TEST(Camera, PitchIsClampedYawIsNot)
{
    Camera camera({0, 0, 0}, {0, 1, 0}, -90, 0);
    for (int i = 0; i < 100; ++i)
        camera.processMouseMovement(100, 100);
    EXPECT_EQ(camera.pitch, 89.0f);
    // Each call adds 100 times 0.1 to yaw, so 100 calls add 1000 degrees, left unwrapped.
    EXPECT_FLOAT_EQ(camera.yaw, -90.0f + 100 * 100 * 0.1f);
    EXPECT_GT(camera.front.y, 0.99f);
    // With false as the third argument, pitch is not clamped to -89.
    camera.processMouseMovement(0, -100000, false);
    EXPECT_LT(camera.pitch, -89.0f);
}

TEST(Camera, ProjectionHasTheFixedPlanes)
{
    Camera camera({0, 0, 0}, {0, 1, 0}, -90, 0);
    glm::mat4 p = camera.getProjectionMatrix(1280, 720);
    float f = 1.0f / std::tan(glm::radians(45.0f) / 2.0f);
    EXPECT_NEAR(p[1][1], f, 1e-5f);
    EXPECT_NEAR(p[0][0], f / (1280.0f / 720.0f), 1e-5f);
    // These are the standard perspective depth terms for near 0.1 and far 1000.
    EXPECT_NEAR(p[2][2], -(1000.0f + 0.1f) / (1000.0f - 0.1f), 1e-6f);
    EXPECT_EQ(p[2][3], -1.0f);
    EXPECT_NEAR(p[3][2], -(2 * 1000.0f * 0.1f) / (1000.0f - 0.1f), 1e-6f);
    // A point beyond the far plane lands outside clip depth.
    glm::vec4 far = p * camera.getViewMatrix() * glm::vec4(0, 0, -1001, 1);
    EXPECT_GT(far.z / far.w, 1.0f);
}
