#pragma once

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

// Conversions between the client's glm types and the physics library's.
// Quaternions are copied component by component (x, y, z, w); orientations are
// always built by the client's own Euler conversion, never the library's.
inline btVector3 toBullet(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBullet(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 fromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat fromBullet(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
