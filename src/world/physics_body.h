#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

class btRigidBody;

// How a body takes part in the simulation: static bodies never move,
// kinematic ones are moved by the client, dynamic ones by the simulation.
enum class BodyType {
    Static,
    Kinematic,
    Dynamic,
};

// The simulation computes in floats. A box, ball or wedge up to this size
// along each axis keeps its contacts; a ball a hundred times larger lets a
// character sink into it, and one near the float limit overflows the bounds
// arithmetic and turns every body that meets it into NaN. Larger sizes get a
// body of this size.
constexpr float kMaxBodySize = 1.0e6f;
// Beyond this from the origin floats are a unit or more apart; positions
// further out are refused like non-finite ones, so no sum of a position and
// a size can overflow.
constexpr float kMaxBodyCoordinate = 1.0e7f;

// A position a body may be given: finite and within kMaxBodyCoordinate on
// every axis.
bool withinBodyRange(const glm::vec3& position);
// A part's size as its body takes it: each axis at most kMaxBodySize.
glm::vec3 bodySize(const glm::vec3& size);

// Operations on one rigid body that don't involve the world around it.
// Setting a transform, a velocity or a force wakes the body, as the
// simulation would not notice the change on a sleeping one otherwise. Every
// setter ignores non-finite values, and the transform setters positions out
// of range, so that one bad number from outside can't spread through the
// simulation.
BodyType bodyType(const btRigidBody* body);
glm::vec3 bodyPosition(const btRigidBody* body);
glm::quat bodyOrientation(const btRigidBody* body);
glm::vec3 linearVelocity(const btRigidBody* body);
// 0 for bodies the simulation doesn't move.
float bodyMass(const btRigidBody* body);

void setBodyTransform(btRigidBody* body, const glm::vec3& position, const glm::quat& orientation);
void setBodyPosition(btRigidBody* body, const glm::vec3& position); // orientation kept
void setLinearVelocity(btRigidBody* body, const glm::vec3& velocity);
void setAngularVelocity(btRigidBody* body, const glm::vec3& velocity);
void wakeBody(btRigidBody* body);

// A force for the next step only.
void applyWorldForceAtCenterOfMass(btRigidBody* body, const glm::vec3& force);
// 1 lets the body turn about that world axis, 0 locks it.
void setAngularLockAxisFactor(btRigidBody* body, const glm::vec3& factor);
void setFriction(btRigidBody* body, float friction);
// Steps that would move the body's centre more than `sphereRadius` sweep a
// sphere of that radius along the way first and stop where it touches, so a
// fast body can't pass through a thin part between two steps.
void setContinuousCollision(btRigidBody* body, float sphereRadius);
