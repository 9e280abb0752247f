/*
 * Builds a player's character as parts appended to the shared part list and moves it through the
 * physics world. Parts are referred to by index: partAt checks the range, and root also refuses a
 * destroyed root, so each method returns early on a missing list, body or root. Only the invisible
 * root has a physics body and collides; the torso, head, limbs, held tool and accessories are
 * parts without collision. handleInput drives a local character; after setNetworkControlled(true)
 * the root turns kinematic and applyNetworkState sets its targets instead.
 */
#include "world/character.h"

#include "platform/finite.h"
#include "world/angles.h"
#include "world/part.h"
#include "world/physics_body.h"
#include "world/physics_world.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRootHalfHeight = 2.5f; // the root's centre above the feet
constexpr float kTurnRate = 15.0f;      // share of the remaining turn per second
// The summed key directions have length 0, 1 or about 1.41, so this threshold only separates no
// movement from some movement.
constexpr float kMoveThreshold = 0.1f;
constexpr float kJumpSpeedLimit = 0.1f; // |vertical speed| below which a jump starts
constexpr float kSnapDistance = 25.0f;  // remote states farther than this jump there
constexpr float kMinToolSize = 0.2f;
constexpr float kMaxToolSize = 8.0f;
constexpr float kRootSweepRadius = 0.5f; // half the root's smallest side

glm::quat yawOnly(float degrees) { return rotationFromEulerDegrees({0.0f, degrees, 0.0f}); }

}

glm::vec3 spawnPoint(const std::deque<Part>& parts)
{
    for (const Part& part : parts) {
        if (!part.isSpawnLocation)
            continue;
        // A spawn location with a broken position, or one out of the
        // simulation's range, can't place anyone; the next one can.
        glm::vec3 spawn = part.position + glm::vec3(0.0f, 5.0f, 0.0f);
        // The root's centre must be in range, not the feet, because the root body will sit at that
        // centre.
        if (withinBodyRange(spawn + glm::vec3(0.0f, kRootHalfHeight, 0.0f)))
            return spawn;
    }
    return {0.0f, 10.0f, 0.0f};
}

Character::Character(glm::vec3 spawn, PhysicsWorld* physics, std::deque<Part>* parts, glm::vec3 headColor,
    glm::vec3 torsoColor, glm::vec3 leftArmColor, glm::vec3 rightArmColor, glm::vec3 leftLegColor,
    glm::vec3 rightLegColor)
    : physics(physics)
    , parts(parts)
    , spawn(spawn)
    , netTargetPosition(spawn)
{
    // Without a part list nothing is built; partAt then returns null for every index, so the other
    // methods do nothing.
    if (!parts)
        return;

    Part folder;
    folder.name = "Player";
    folder.isFolder = true;
    folder.transparency = 1.0f;
    folder.canCollide = false;
    // The folder is the parent of every part the character adds, and getFolderIndex finds it again
    // through the root's parent.
    int folderIndex = appendPart(folder);

    Part rootPart;
    rootPart.name = "HumanoidRootPart";
    rootPart.parent = folderIndex;
    rootPart.position = spawn + glm::vec3(0.0f, kRootHalfHeight, 0.0f);
    rootPart.size = {2.0f, 5.0f, 1.0f};
    rootPart.color = {1.0f, 0.0f, 0.0f};
    rootPart.transparency = 1.0f;
    rootPart.anchored = false;
    rootPart.auxValue = 10.0f;
    rootIndex = appendPart(rootPart);
    // A deque's push_back leaves references to earlier elements valid, so the address handed to
    // physics survives the appends below.
    Part& appendedRoot = (*parts)[rootIndex];
    if (physics)
        physics->addPart(&appendedRoot);
    if (btRigidBody* body = rootBody()) {
        // Upright at all times: the body turns only about Y, and slides
        // along walls instead of sticking to them.
        setAngularLockAxisFactor(body, {0.0f, 1.0f, 0.0f});
        setFriction(body, 0.0f);
        // The falling pull grows with the frame time: on a slow machine one
        // step can be longer than a floor is thick. The sphere fits inside
        // the root, so where it stops the root is still above the floor.
        setContinuousCollision(body, kRootSweepRadius);
    }

    // The body parts all start at the spawn point and never collide; only the root takes part in
    // physics.
    torsoIndex = appendPart(bodyPart("Torso", folderIndex, {2.0f, 2.0f, 1.0f}, torsoColor));
    headIndex = appendPart(bodyPart("Head", folderIndex, glm::vec3(1.25f), headColor));
    leftArmIndex = appendPart(bodyPart("LeftArm", folderIndex, {1.0f, 2.0f, 1.0f}, leftArmColor));
    rightArmIndex = appendPart(bodyPart("RightArm", folderIndex, {1.0f, 2.0f, 1.0f}, rightArmColor));
    leftLegIndex = appendPart(bodyPart("LeftLeg", folderIndex, {1.0f, 2.0f, 1.0f}, leftLegColor));
    rightLegIndex = appendPart(bodyPart("RightLeg", folderIndex, {1.0f, 2.0f, 1.0f}, rightLegColor));
}

Part Character::bodyPart(const char* name, int folder, glm::vec3 size, glm::vec3 color) const
{
    Part part;
    part.name = name;
    part.parent = folder;
    part.position = spawn;
    part.size = size;
    part.color = color;
    part.canCollide = false;
    return part;
}

int Character::appendPart(const Part& part)
{
    parts->push_back(part);
    // Returns the index of the part just appended. Indices stay fixed because this code marks
    // parts destroyed instead of erasing them.
    return int(parts->size()) - 1;
}

Part* Character::partAt(int index) const
{
    if (!parts || index < 0 || index >= int(parts->size()))
        return nullptr;
    return &(*parts)[index];
}

Part* Character::root() const
{
    Part* rootPart = partAt(rootIndex);
    return rootPart && !rootPart->destroyed ? rootPart : nullptr;
}

btRigidBody* Character::rootBody() const
{
    Part* rootPart = root();
    return rootPart && physics ? physics->bodyOf(rootPart) : nullptr;
}

int Character::getFolderIndex() const
{
    const Part* rootPart = partAt(rootIndex);
    return rootPart ? rootPart->parent : -1;
}

glm::vec3 Character::getPosition() const
{
    const Part* rootPart = root();
    return rootPart ? rootPart->position : glm::vec3(0.0f);
}

void Character::handleInput(bool forward, bool back, bool left, bool right, bool jump, float cameraYaw,
    float zoomDelta, float dt)
{
    if (networkControlled)
        return;
    if (std::isfinite(zoomDelta))
        targetCameraDistance = std::clamp(targetCameraDistance - 2.0f * zoomDelta, 2.0f, 50.0f);
    Part* rootPart = root();
    btRigidBody* body = rootBody();
    if (!rootPart || !body || !std::isfinite(cameraYaw))
        return;

    // The camera's pitch doesn't matter: walking stays on the ground plane.
    float yawRadians = glm::radians(cameraYaw);
    // cameraYaw 0 gives ahead (1, 0, 0) and rightward (0, 0, 1). Opposite keys cancel, so forward
    // together with back stands still.
    glm::vec3 ahead = glm::normalize(glm::vec3(std::cos(yawRadians), 0.0f, std::sin(yawRadians)));
    glm::vec3 rightward(-ahead.z, 0.0f, ahead.x);
    glm::vec3 wanted(0.0f);
    if (forward)
        wanted += ahead;
    if (back)
        wanted -= ahead;
    if (right)
        wanted += rightward;
    if (left)
        wanted -= rightward;

    glm::vec3 velocity = linearVelocity(body);
    if (glm::length(wanted) > kMoveThreshold) {
        glm::vec3 direction = glm::normalize(wanted);
        // Vertical speed is kept, so falling and jumping go on while the character walks.
        setLinearVelocity(body, {direction.x * walkSpeed, velocity.y, direction.z * walkSpeed});
        // atan2(x, z) measures yaw from +Z: forward and right at cameraYaw 0 give direction
        // (0.707, 0, 0.707) and targetYaw 45.
        targetYaw = normalizeAngle(glm::degrees(std::atan2(direction.x, direction.z)));
        yaw = normalizeAngle(facingYaw);
        moveDirection = direction;
        // Turn a share of the way each frame, never past the target: a long
        // frame would otherwise overshoot and swing ever wider.
        float share = std::min(kTurnRate * dt, 1.0f);
        // The inner wrap takes the short way round. With facing 170 and target -170 the difference
        // is -340, which wraps to 20; at dt 1/60 (share 0.25) the character turns 5 degrees,
        // through 180.
        facingYaw = normalizeAngle(facingYaw + normalizeAngle(targetYaw - yaw) * share);
    } else {
        setLinearVelocity(body, {0.0f, velocity.y, 0.0f});
        yaw = targetYaw = facingYaw;
        moveDirection = glm::vec3(0.0f);
    }
    // Zeroing spin and rewriting the transform every frame puts the body back on the chosen yaw,
    // whatever contacts did to it.
    setAngularVelocity(body, glm::vec3(0.0f));

    rootPart->rotation.y = facingYaw;
    setBodyTransform(body, bodyPosition(body), yawOnly(facingYaw));

    // No ground test: any moment of near-zero vertical speed allows a jump,
    // the top of an arc included.
    if (jump) {
        glm::vec3 now = linearVelocity(body);
        if (std::abs(now.y) < kJumpSpeedLimit)
            setLinearVelocity(body, {now.x, jumpPower, now.z});
    }
}

void Character::sendRootToSpawn(btRigidBody* body)
{
    // A body whose numbers broke keeps none of them: it stands up again,
    // facing the character's way.
    glm::quat orientation = bodyOrientation(body);
    if (!isFinite(orientation))
        orientation = yawOnly(facingYaw);
    setBodyTransform(body, spawn + glm::vec3(0.0f, kRootHalfHeight, 0.0f), orientation);
    // Both velocities are cleared so the body does not carry its fall into the new place.
    setLinearVelocity(body, glm::vec3(0.0f));
    setAngularVelocity(body, glm::vec3(0.0f));
}

void Character::respawn()
{
    // Health comes back even when there is no root to move.
    health = maxHealth;
    Part* rootPart = root();
    if (!rootPart)
        return;
    // A network-controlled character's part is placed directly; a local one is moved through its
    // body.
    if (networkControlled)
        rootPart->position = spawn;
    else if (btRigidBody* body = rootBody())
        sendRootToSpawn(body); // the part follows with the next step
}

void Character::takeDamage(float amount)
{
    if (!std::isfinite(amount))
        return;
    health -= amount;
    // A respawn restores maxHealth, so a killing blow never leaves health at or below zero.
    if (health <= 0.0f)
        respawn();
}

bool Character::applyHumanoidState(float newHealth, float newMaxHealth, float newWalkSpeed, float newJumpPower)
{
    if (!allFinite(newHealth, newMaxHealth, newWalkSpeed, newJumpPower))
        return false;
    // maxHealth stays at least 1, so a respawn always leaves the character alive.
    maxHealth = std::max(newMaxHealth, 1.0f);
    walkSpeed = newWalkSpeed;
    jumpPower = newJumpPower;
    // A new health of zero or less kills: takeDamage(health + 1) always leaves health at -1 (e.g.
    // 40 - 41), which triggers a respawn.
    if (newHealth <= 0.0f)
        takeDamage(health + 1.0f);
    else
        health = std::min(newHealth, maxHealth);
    return true;
}

void Character::teleport(glm::vec3 position)
{
    Part* rootPart = root();
    if (!rootPart || !withinBodyRange(position))
        return;
    rootPart->position = position;
    if (btRigidBody* body = rootBody()) {
        setBodyPosition(body, position);
        setLinearVelocity(body, glm::vec3(0.0f));
    }
}

void Character::setFaceTexture(unsigned int textureId)
{
    if (Part* head = partAt(headIndex))
        head->faceTexId = textureId;
}

void Character::setHeldTool(bool holding, bool valid, PartShape shape, glm::vec3 size, glm::vec3 color)
{
    toolEquipped = holding;
    bool show = holding && valid;
    // The tool part is made only the first time it must be shown. After that, hiding sets
    // destroyed and showing clears it, on the same part.
    if (!partAt(heldToolIndex)) {
        if (!show || !parts)
            return;
        Part tool;
        tool.name = "HeldTool";
        tool.parent = getFolderIndex();
        tool.position = getPosition();
        tool.canCollide = false;
        heldToolIndex = appendPart(tool);
    }
    Part& tool = *partAt(heldToolIndex);
    tool.destroyed = !show;
    tool.shape = shape;
    // Each axis is clamped on its own: (0.1, 3, 20) becomes (0.2, 3, 8).
    tool.size = glm::clamp(size, glm::vec3(kMinToolSize), glm::vec3(kMaxToolSize));
    tool.color = color;
}

void Character::setNetworkControlled(bool remote)
{
    // The flag is set before the root checks, so handleInput stops acting even for a character
    // that has no body.
    networkControlled = remote;
    Part* rootPart = root();
    btRigidBody* body = rootBody();
    if (!rootPart || !body)
        return;
    if (remote) {
        rootPart->canCollide = false;
        physics->setBodyType(body, BodyType::Kinematic);
        setLinearVelocity(body, glm::vec3(0.0f));
        setAngularVelocity(body, glm::vec3(0.0f));
        physics->setCollideWithMask(body, kCollideWithNothing);
    } else {
        rootPart->canCollide = true;
        // Back under local control, the root is dynamic again, or static if its part is anchored.
        physics->setBodyType(body, rootPart->anchored ? BodyType::Static : BodyType::Dynamic);
        physics->setCollideWithMask(body, kCollideWithAll);
    }
}

void Character::applyNetworkState(glm::vec3 position, float yawDegrees, bool isMoving, bool isAirborne)
{
    Part* rootPart = root();
    if (!networkControlled || !rootPart || !isFinite(position) || !std::isfinite(yawDegrees))
        return;
    netTargetPosition = position;
    netTargetYaw = normalizeAngle(yawDegrees);
    // The first state, or one more than kSnapDistance away, is taken at once: a root at the origin
    // told (30, 0, 0) jumps straight there. Otherwise only the targets change here.
    if (!hasNetTarget || glm::distance(rootPart->position, position) > kSnapDistance) {
        rootPart->position = position;
        facingYaw = netTargetYaw;
        hasNetTarget = true;
    }
    targetYaw = netTargetYaw;
    moveDirection = glm::vec3(0.0f);
    airborne = isAirborne;
    moving = isMoving;
}

void Character::setAccessories(const std::string& items, const std::vector<AvatarItemPart>& itemParts)
{
    // An unchanged list string returns at once, so the parts are rebuilt only when the list
    // changes.
    if (!parts || items == appliedItems)
        return;
    appliedItems = items;
    for (const AccessoryAttachment& accessory : accessories) {
        // Old accessory parts are marked destroyed, not removed, which keeps every other index
        // valid.
        if (Part* old = partAt(accessory.partIndex))
            old->destroyed = true;
    }
    accessories.clear();
    for (const AvatarItemPart& itemPart : itemParts) {
        Part part;
        part.name = "Accessory";
        part.parent = getFolderIndex();
        part.position = getPosition();
        part.size = itemPart.size;
        part.color = itemPart.color;
        part.shape = itemPart.shape;
        part.canCollide = false;
        // Each attachment keeps the item part's offset, pitch and yaw alongside the new part's
        // index.
        accessories.push_back({appendPart(part), itemPart.offset, itemPart.pitch, itemPart.yaw});
    }
}
