/*
 * Builds and combines rigid frames: a position plus a 3x3 rotation held as glm columns. The
 * elementary rotations are written row by row and transposed into glm's layout; the Euler
 * constructors multiply them in XYZ or YXZ order, and cframeEulerAnglesXYZ reads the XYZ angles
 * back. The inverse uses the rotation's transpose, which holds only while the rotation stays
 * orthonormal. Part orientations in degrees pass through the quaternion helpers of world/angles,
 * and lerp blends positions linearly and rotations by quaternion slerp.
 */
#include "script/cframe_math.h"

#include "world/angles.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace {

// cframeLookAt treats vectors shorter than this as zero length.
constexpr float kDegenerateLength = 1e-6f;

// glm matrices take columns; the rotations are easier to read by rows.
glm::mat3 fromRows(const glm::vec3& r0, const glm::vec3& r1, const glm::vec3& r2)
{
    // glm::mat3(a, b, c) takes its arguments as columns, so the transpose turns them into rows.
    return glm::transpose(glm::mat3(r0, r1, r2));
}

glm::mat3 rotationX(float a)
{
    float c = std::cos(a), s = std::sin(a);
    return fromRows({1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c});
}

glm::mat3 rotationY(float a)
{
    float c = std::cos(a), s = std::sin(a);
    return fromRows({c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c});
}

glm::mat3 rotationZ(float a)
{
    float c = std::cos(a), s = std::sin(a);
    return fromRows({c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f});
}

} // namespace

CFrame cframeFromPositionEuler(const glm::vec3& position, const glm::vec3& degrees)
{
    return {position, glm::mat3_cast(rotationFromEulerDegrees(degrees))};
}

glm::vec3 cframeToEulerDegrees(const CFrame& cf)
{
    return eulerDegreesFromRotation(glm::quat_cast(cf.rotation));
}

CFrame cframeAnglesXYZ(float rx, float ry, float rz)
{
    return {glm::vec3(0.0f), rotationX(rx) * rotationY(ry) * rotationZ(rz)};
}

CFrame cframeAnglesYXZ(float rx, float ry, float rz)
{
    return {glm::vec3(0.0f), rotationY(ry) * rotationX(rx) * rotationZ(rz)};
}

CFrame cframeFromAxisAngle(const glm::vec3& axis, float angle)
{
    float length = glm::length(axis);
    // Written as a negated comparison so that a NaN length, for which every comparison is false,
    // also takes the early return.
    if (!(length > 0.0f))
        return {};
    glm::vec3 unit = axis / length;
    // The unit quaternion (cos(a/2), axis sin(a/2)); axis (0, 0, 2) with angle pi normalises to
    // (0, 0, 1) and gives w near 0, xyz (0, 0, 1): a half turn about Z.
    glm::quat rotation(std::cos(angle / 2.0f), unit * std::sin(angle / 2.0f));
    return {glm::vec3(0.0f), glm::mat3_cast(rotation)};
}

CFrame cframeLookAt(const glm::vec3& at, const glm::vec3& target, const glm::vec3& up)
{
    CFrame cf {at, glm::mat3(1.0f)};
    // back points from the target to the eye; coincident points leave the identity rotation.
    glm::vec3 back = at - target;
    if (glm::length(back) < kDegenerateLength)
        return cf;
    back = glm::normalize(back);
    glm::vec3 right = glm::cross(up, back);
    // Looking along the up vector leaves no sideways direction; take one
    // square to the view instead.
    if (glm::length(right) < kDegenerateLength)
        right = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), back);
    right = glm::normalize(right);
    // Columns right, up, back form a right-handed orthonormal basis, so the look direction is
    // minus column 2.
    cf.rotation = glm::mat3(right, glm::cross(back, right), back);
    return cf;
}

glm::vec3 cframeEulerAnglesXYZ(const CFrame& cf)
{
    const glm::mat3& m = cf.rotation; // m[column][row]
    // For Rx*Ry*Rz, row 0 of column 2 is sin(ry); the clamp keeps rounding past 1 from turning
    // asin into NaN.
    return {std::atan2(-m[2][1], m[2][2]), std::asin(std::clamp(m[2][0], -1.0f, 1.0f)),
            std::atan2(-m[1][0], m[0][0])};
}

CFrame cframeInverse(const CFrame& cf)
{
    glm::mat3 transposed = glm::transpose(cf.rotation);
    // The inverse of (R, p) is (R transposed, -R transposed p); a frame at (3, 0, 0) with no
    // rotation inverts to (-3, 0, 0).
    return {-(transposed * cf.position), transposed};
}

CFrame cframeMultiply(const CFrame& a, const CFrame& b)
{
    // Applies b first, then a.
    return {a.rotation * b.position + a.position, a.rotation * b.rotation};
}

glm::vec3 cframePointToWorld(const CFrame& cf, const glm::vec3& point)
{
    return cf.rotation * point + cf.position;
}

CFrame cframeLerp(const CFrame& from, const CFrame& to, float alpha)
{
    glm::vec3 position = from.position * (1.0f - alpha) + to.position * alpha;
    glm::quat rotation = glm::slerp(glm::quat_cast(from.rotation), glm::quat_cast(to.rotation), alpha);
    return {position, glm::mat3_cast(rotation)};
}
