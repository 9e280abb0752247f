#pragma once

#include "script/datatype_values.h"

#include <glm/vec3.hpp>

// The arithmetic behind the CFrame datatype. Angles are radians unless a name
// says degrees.

// A part's frame: its position, and the rotation its Euler angles in degrees
// give (the one conversion every part orientation goes through).
CFrame cframeFromPositionEuler(const glm::vec3& position, const glm::vec3& degrees);
// The Euler angles in degrees of a frame's rotation, as parts store them.
glm::vec3 cframeToEulerDegrees(const CFrame& cf);

// Rx(rx) * Ry(ry) * Rz(rz) and Ry(ry) * Rx(rx) * Rz(rz), at the origin.
CFrame cframeAnglesXYZ(float rx, float ry, float rz);
CFrame cframeAnglesYXZ(float rx, float ry, float rz);
// A rotation about an axis of any length; a zero (or NaN) axis gives none.
CFrame cframeFromAxisAngle(const glm::vec3& axis, float angle);
// At `at`, looking towards `target` (the look direction is minus column 2).
CFrame cframeLookAt(const glm::vec3& at, const glm::vec3& target, const glm::vec3& up);
// The inverse of Angles for rotations whose ry lies in (-pi/2, pi/2).
glm::vec3 cframeEulerAnglesXYZ(const CFrame& cf);

CFrame cframeInverse(const CFrame& cf);
CFrame cframeMultiply(const CFrame& a, const CFrame& b);
glm::vec3 cframePointToWorld(const CFrame& cf, const glm::vec3& point);
// Linear in position, spherical (the shorter arc) in rotation.
CFrame cframeLerp(const CFrame& from, const CFrame& to, float alpha);
