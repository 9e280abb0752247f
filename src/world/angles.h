#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

// Angles in degrees, as parts, characters and scripts hold them.

// Part rotations are Euler angles in degrees (x pitch, y yaw, z roll), applied
// about the fixed axes X first, then Y, then Z. Physics bodies, drawing and
// script frames all build and read orientations through these two functions.
glm::quat rotationFromEulerDegrees(const glm::vec3& degrees);

// The inverse, with yaw in [-90, 90]. Near yaw = ±90 (where pitch and roll
// turn about the same axis) roll is taken as 0 and the whole turn goes into
// pitch, so the angles always rebuild the same rotation.
glm::vec3 eulerDegreesFromRotation(const glm::quat& rotation);

// An angle in degrees wrapped to [-180, 180]; a non-finite angle gives 0.
float normalizeAngle(float degrees);
