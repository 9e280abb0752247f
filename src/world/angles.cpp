/*
 * Converts between part rotations held as Euler degrees and glm quaternions, and wraps a single
 * angle into one turn.
 */
#include "world/angles.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

glm::quat rotationFromEulerDegrees(const glm::vec3& degrees)
{
    // glm's Euler constructor is Rz * Ry * Rx: X first, about fixed axes.
    return glm::quat(glm::radians(degrees));
}

glm::vec3 eulerDegreesFromRotation(const glm::quat& rotation)
{
    // R = Rz(roll) * Ry(yaw) * Rx(pitch); glm stores m[column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    float r00 = m[0][0], r10 = m[0][1], r20 = m[0][2];
    float r11 = m[1][1], r21 = m[1][2];
    float r12 = m[2][1], r22 = m[2][2];

    // The clamp is needed because rounding can push -r20 just past ±1, where asin gives NaN.
    float yaw = std::asin(std::clamp(-r20, -1.0f, 1.0f));
    // For R = Rz*Ry*Rx, r00 and r10 are cos(roll)cos(yaw) and sin(roll)cos(yaw), so this is
    // |cos(yaw)|.
    float cosYaw = std::sqrt(r00 * r00 + r10 * r10);
    float pitch, roll;
    if (cosYaw > 1e-5f) {
        pitch = std::atan2(r21, r22);
        roll = std::atan2(r10, r00);
    } else {
        pitch = std::atan2(-r12, r11);
        roll = 0.0f;
    }
    return glm::degrees(glm::vec3(pitch, yaw, roll));
}

float normalizeAngle(float degrees)
{
    if (!std::isfinite(degrees))
        return 0.0f;
    // fmod keeps the sign of its input, so wrapped lies in (-360, 360): 350 becomes -10, -190
    // becomes 170, and 540 gives 180, which stays.
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped > 180.0f)
        wrapped -= 360.0f;
    else if (wrapped < -180.0f)
        wrapped += 360.0f;
    return wrapped;
}
