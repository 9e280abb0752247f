// The per-frame step of a character: the root's movement extras, falling out
// of the world, the procedural pose of the limbs and the camera follow.
#include "world/character.h"

#include "platform/finite.h"
#include "world/angles.h"
#include "world/part.h"
#include "world/physics_body.h"
#include "world/physics_world.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace {

constexpr float kGlideRate = 15.0f;      // remote roots close 1 - e^(-15 dt) of the gap
constexpr float kBlendRate = 12.0f;      // pose weights and camera distance
constexpr float kFallingSpeed = -0.1f;   // below this the extra pull applies
constexpr float kFallingPull = 2000.0f;  // times dt, on top of gravity
constexpr float kFallOutHeight = -185.0f;
constexpr float kFallOutDamage = 100.0f;
constexpr float kRemoteWalkSpeed = 10.0f; // drives a remote walk cycle
constexpr float kHeadHeight = 2.125f;     // head centre above the root centre
constexpr float kCameraLift = 3.0f;
constexpr float kEyeClearance = 0.3f;     // the eye stays this far off a part in its way
constexpr float kGrazingLimit = 0.25f;    // cosine below which backing off stops growing

float approach(float value, float target, float share) { return value + (target - value) * share; }

// The simulation has lost the root: its numbers are no longer finite or have
// left the range the simulation computes in, and no fall-out check or step
// would ever bring them back.
bool rootLost(const Part& rootPart, const btRigidBody* body)
{
    return !withinBodyRange(bodyPosition(body)) || !isFinite(linearVelocity(body)) || !isFinite(rootPart.position);
}

float horizontalSpeed(const glm::vec3& velocity) { return std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z); }

float sinDegrees(float degrees) { return std::sin(glm::radians(degrees)); }
float cosDegrees(float degrees) { return std::cos(glm::radians(degrees)); }

// Places one part relative to the root centre, in the character's frame
// (+Y up, +Z forward) turned by the character's yaw.
struct Poser {
    std::deque<Part>& parts;
    glm::vec3 origin;
    float yaw;

    void place(int index, glm::vec3 offset, float pitch, float extraYaw = 0.0f) const
    {
        if (index < 0 || index >= int(parts.size()) || parts[index].destroyed)
            return;
        float c = cosDegrees(yaw), s = sinDegrees(yaw);
        Part& part = parts[index];
        part.position = origin + glm::vec3(offset.x * c + offset.z * s, offset.y, -offset.x * s + offset.z * c);
        part.rotation = {pitch, yaw + extraYaw, 0.0f};
    }
};

// The eye where the camera wants it, unless a part stands between the head
// and that point (the ground when looking up, a wall behind the back): then
// just in front of that part, so the world never disappears behind it.
glm::vec3 unobstructedEye(const PhysicsWorld* physics, const Part* root, glm::vec3 head, glm::vec3 eye)
{
    RaycastHit hit;
    if (!physics || !physics->raycast(head, eye, hit, root, RayTargets::Colliding))
        return eye;
    glm::vec3 toEye = eye - head;
    float length = glm::length(toEye);
    if (!(length > 0.0f))
        return eye;
    glm::vec3 along = toEye / length;
    // On a ray that grazes the surface, backing off along the ray gains
    // little distance from it, so back off further.
    float facing = std::max(glm::dot(-along, hit.normal), kGrazingLimit);
    float reach = std::max(hit.fraction * length - kEyeClearance / facing, 0.0f);
    return head + along * reach;
}

}

void Character::update(float dt, glm::vec3* cameraPosition, glm::vec3 cameraFront)
{
    Part* rootPart = root();
    btRigidBody* body = rootBody();
    if (!rootPart || !body)
        return;

    glm::vec3 velocity(0.0f);
    if (networkControlled) {
        if (hasNetTarget) {
            float share = 1.0f - std::exp(-kGlideRate * dt);
            rootPart->position += (netTargetPosition - rootPart->position) * share;
            facingYaw = normalizeAngle(facingYaw + normalizeAngle(netTargetYaw - facingYaw) * share);
            rootPart->rotation.y = yaw = facingYaw;
            setBodyTransform(body, rootPart->position, rotationFromEulerDegrees({0.0f, facingYaw, 0.0f}));
        }
    } else {
        if (rootLost(*rootPart, body)) {
            respawn();
            rootPart->position = bodyPosition(body);
            return;
        }
        velocity = linearVelocity(body);
        if (velocity.y < kFallingSpeed)
            applyWorldForceAtCenterOfMass(body, {0.0f, -kFallingPull * dt, 0.0f});
        if (rootPart->position.y < kFallOutHeight) {
            // Every frame out there costs 100 health until it runs out.
            health -= kFallOutDamage;
            if (health <= 0.0f) {
                health = maxHealth;
                sendRootToSpawn(body);
            }
            return;
        }
        moving = horizontalSpeed(velocity) > 0.1f;
        airborne = std::abs(velocity.y) > 0.5f;
    }

    float share = 1.0f - std::exp(-kBlendRate * dt);
    if (moving)
        walkPhase += (networkControlled ? kRemoteWalkSpeed : horizontalSpeed(velocity)) * dt * 0.5f;
    walkBlend = approach(walkBlend, moving && !airborne ? 1.0f : 0.0f, share);
    airBlend = approach(airBlend, airborne ? 1.0f : 0.0f, share);
    idleTime += dt;
    toolBlend = approach(toolBlend, toolEquipped ? 1.0f : 0.0f, share);

    // The local character is posed from its own facing: the root's rotation
    // is what the physics write-back made of the body's orientation, which
    // folds a facing beyond ±90 degrees into pitch and roll.
    glm::vec3 rootCentre = rootPart->position;
    Poser poser {*parts, rootCentre, networkControlled ? rootPart->rotation.y : facingYaw};
    poser.place(torsoIndex, {0.0f, 0.5f, 0.0f}, 0.0f);
    poser.place(headIndex, {0.0f, kHeadHeight, 0.0f}, 0.0f);
    for (const AccessoryAttachment& accessory : accessories)
        poser.place(accessory.partIndex, accessory.offset + glm::vec3(0.0f, kHeadHeight, 0.0f), accessory.pitch, accessory.yaw);

    float swing = std::sin(walkPhase) * 45.0f * walkBlend;
    float sway = std::sin(1.8f * idleTime) * 3.0f * (1.0f - walkBlend) * (1.0f - airBlend);
    float grounded = 1.0f - airBlend;
    float leftArm = (swing + sway) * grounded + 180.0f * airBlend;
    leftArm += (-90.0f - 0.15f * swing - leftArm) * toolBlend; // held forward with a tool
    float rightArm = (-swing - sway) * grounded + 180.0f * airBlend;
    float leftLeg = -swing * grounded;
    float rightLeg = swing * grounded;

    // Limbs hang from their pivots with their centres one unit away.
    poser.place(leftArmIndex, {-1.5f, 1.5f - cosDegrees(leftArm), -sinDegrees(leftArm)}, leftArm);
    poser.place(rightArmIndex, {1.5f, 1.5f - cosDegrees(rightArm), -sinDegrees(rightArm)}, rightArm);
    if (const Part* tool = partAt(heldToolIndex)) {
        // At the end of the left arm, reaching past the hand by its length.
        float reach = std::max(0.0f, tool->size.y / 2.0f - 0.4f);
        poser.place(heldToolIndex,
            {-1.5f, 1.5f - 2.0f * cosDegrees(leftArm) + reach * cosDegrees(leftArm + 90.0f),
                -2.0f * sinDegrees(leftArm) + reach * sinDegrees(leftArm + 90.0f)},
            leftArm + 90.0f);
    }
    poser.place(leftLegIndex, {-0.5f, -0.5f - cosDegrees(leftLeg), -sinDegrees(leftLeg)}, leftLeg);
    poser.place(rightLegIndex, {0.5f, -0.5f - cosDegrees(rightLeg), -sinDegrees(rightLeg)}, rightLeg);

    if (!networkControlled && cameraPosition) {
        cameraDistance = approach(cameraDistance, targetCameraDistance, share);
        glm::vec3 eye = rootCentre - cameraDistance * cameraFront + glm::vec3(0.0f, kCameraLift, 0.0f);
        *cameraPosition = unobstructedEye(physics, rootPart, rootCentre + glm::vec3(0.0f, kHeadHeight, 0.0f), eye);
    }
}
