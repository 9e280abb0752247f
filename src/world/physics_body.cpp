/*
 * These are thin wrappers over a Bullet rigid body that convert between glm and library types and
 * guard every write. A transform needs an in-range position and a finite, non-degenerate
 * orientation. Velocities and forces need finite values and a body of the right kind. Each
 * accepted write wakes the body, and reads pass straight through unchecked.
 */
#include "world/physics_body.h"

#include "world/bullet_math.h"
#include "platform/finite.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <cmath>
#include <glm/common.hpp>

bool withinBodyRange(const glm::vec3& position)
{
    // For example, (0, 2e7, 0) is finite but is refused, because 2e7 exceeds 1e7.
    return isFinite(position) && std::abs(position.x) <= kMaxBodyCoordinate
        && std::abs(position.y) <= kMaxBodyCoordinate && std::abs(position.z) <= kMaxBodyCoordinate;
}

glm::vec3 bodySize(const glm::vec3& size)
{
    // Each axis is clamped on its own, so (2e6, 3, 4) becomes (1e6, 3, 4).
    return glm::min(size, glm::vec3(kMaxBodySize));
}

BodyType bodyType(const btRigidBody* body)
{
    // Static is tested before kinematic, so a body carrying both flags counts as static.
    if (body->getCollisionFlags() & btCollisionObject::CF_STATIC_OBJECT)
        return BodyType::Static;
    if (body->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT)
        return BodyType::Kinematic;
    return BodyType::Dynamic;
}

glm::vec3 bodyPosition(const btRigidBody* body) { return fromBullet(body->getWorldTransform().getOrigin()); }

glm::quat bodyOrientation(const btRigidBody* body) { return fromBullet(body->getWorldTransform().getRotation()); }

glm::vec3 linearVelocity(const btRigidBody* body) { return fromBullet(body->getLinearVelocity()); }


void wakeBody(btRigidBody* body)
{
    // A static body never sleeps or wakes; activating one would only make
    // the library test it against its static neighbours.
    if (bodyType(body) != BodyType::Static)
        body->activate(true);
}

float bodyMass(const btRigidBody* body)
{
    float inverse = body->getInvMass();
    // A zero inverse mass gives 0 rather than a division by zero; an inverse of 0.5 gives 2.
    return inverse > 0.0f ? 1.0f / inverse : 0.0f;
}

void setBodyTransform(btRigidBody* body, const glm::vec3& position, const glm::quat& orientation)
{
    // A quaternion shorter than 1e-6 can't be normalized into a rotation. Any other quaternion is
    // normalized before use.
    if (!withinBodyRange(position) || !isFinite(orientation) || glm::length(orientation) < 1e-6f)
        return;
    btTransform transform(toBullet(glm::normalize(orientation)), toBullet(position));
    body->setWorldTransform(transform);
    // The library derives a kinematic body's velocity from how far it moved
    // since the last step; moving the previous transform along makes a
    // teleport a teleport, with no velocity for the bodies it touches.
    body->setInterpolationWorldTransform(transform);
    // World-space inertia depends on orientation, so it is recomputed for the new rotation.
    body->updateInertiaTensor();
    wakeBody(body);
}

void setBodyPosition(btRigidBody* body, const glm::vec3& position)
{
    setBodyTransform(body, position, bodyOrientation(body));
}

void setLinearVelocity(btRigidBody* body, const glm::vec3& velocity)
{
    if (!isFinite(velocity) || bodyType(body) == BodyType::Static)
        return;
    body->setLinearVelocity(toBullet(velocity));
    body->setInterpolationLinearVelocity(toBullet(velocity));
    wakeBody(body);
}

void setAngularVelocity(btRigidBody* body, const glm::vec3& velocity)
{
    if (!isFinite(velocity) || bodyType(body) == BodyType::Static)
        return;
    body->setAngularVelocity(toBullet(velocity));
    body->setInterpolationAngularVelocity(toBullet(velocity));
    wakeBody(body);
}

void applyWorldForceAtCenterOfMass(btRigidBody* body, const glm::vec3& force)
{
    // Only dynamic bodies respond to forces; static and kinematic ones are skipped.
    if (!isFinite(force) || bodyType(body) != BodyType::Dynamic)
        return;
    body->applyCentralForce(toBullet(force));
    wakeBody(body);
}

void setAngularLockAxisFactor(btRigidBody* body, const glm::vec3& factor)
{
    if (isFinite(factor))
        body->setAngularFactor(toBullet(factor));
}

void setFriction(btRigidBody* body, float friction)
{
    if (std::isfinite(friction))
        body->setFriction(friction);
}

void setContinuousCollision(btRigidBody* body, float sphereRadius)
{
    // A zero, negative or non-finite radius leaves the body's continuous collision as it was.
    if (!std::isfinite(sphereRadius) || sphereRadius <= 0.0f)
        return;
    body->setCcdSweptSphereRadius(sphereRadius);
    body->setCcdMotionThreshold(sphereRadius);
}
