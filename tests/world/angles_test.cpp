#include "world/angles.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace {

// Two quaternions name the same rotation when they agree up to sign.
float rotationDistance(const glm::quat& a, const glm::quat& b)
{
    return 1.0f - std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
}

}

TEST(EulerAngles, XIsAppliedFirstAboutFixedAxes)
{
    glm::vec3 turned = rotationFromEulerDegrees({0, 90, 0}) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);
    // Pitch 90 then yaw 90: +Y goes to +Z under X, then to +X under Y.
    // (Yaw first would have left +Y where it was, then pitch would send it to +Z.)
    glm::vec3 both = rotationFromEulerDegrees({90, 90, 0}) * glm::vec3(0, 1, 0);
    EXPECT_NEAR(both.x, 1.0f, 1e-5f);
}

TEST(EulerAngles, EveryRotationSurvivesTheRoundTrip)
{
    const glm::vec3 cases[] = {
        {0, 0, 0}, {10, 20, 30}, {-45, 60, 170}, {0, 120, 0}, {10, 90, 20}, {-30, -90, 45},
        {0, 90, 0}, {179, -89.99f, -179}, {90, 0, 0}, {360, 720, -360},
    };
    for (const glm::vec3& degrees : cases) {
        glm::quat original = rotationFromEulerDegrees(degrees);
        glm::vec3 back = eulerDegreesFromRotation(original);
        EXPECT_LT(rotationDistance(rotationFromEulerDegrees(back), original), 1e-6f)
            << degrees.x << "," << degrees.y << "," << degrees.z << " came back as " << back.x << ","
            << back.y << "," << back.z;
        EXPECT_GE(back.y, -90.0f);
        EXPECT_LE(back.y, 90.0f);
    }
}

TEST(EulerAngles, AwayFromTheSingularityAnglesMatchGlm)
{
    const glm::vec3 cases[] = {{10, 20, 30}, {-45, 60, 170}, {0, 120, 0}, {80, -70, -10}};
    for (const glm::vec3& degrees : cases) {
        glm::quat rotation = rotationFromEulerDegrees(degrees);
        glm::vec3 ours = eulerDegreesFromRotation(rotation);
        glm::vec3 theirs = glm::degrees(glm::eulerAngles(rotation));
        EXPECT_NEAR(ours.x, theirs.x, 1e-3f);
        EXPECT_NEAR(ours.y, theirs.y, 1e-3f);
        EXPECT_NEAR(ours.z, theirs.z, 1e-3f);
    }
}
