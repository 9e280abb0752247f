#pragma once

#include "world/part.h"

#include <deque>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

class PhysicsWorld;
class btRigidBody;

// A character's humanoid values, passed between characters, the game protocol
// (HUMANOID_STATE carries exactly these four floats) and the script runtime.
struct HumanoidState {
    float health = 100.0f;
    float maxHealth = 100.0f;
    float walkSpeed = 20.0f;
    float jumpPower = 12.0f;
};

// Where characters appear: 5 above the first spawn location part, or
// (0, 10, 0) without one.
glm::vec3 spawnPoint(const std::deque<Part>& parts);

// One part of an avatar accessory item, placed relative to the head centre in
// the character's frame (+Y up, +Z forward).
struct AvatarItemPart {
    PartShape shape = PartShape::Block; // Block, Ball or Wedge
    glm::vec3 size {1.0f};
    glm::vec3 offset {0.0f};
    float pitch = 0.0f; // degrees
    float yaw = 0.0f;   // degrees, added to the character's facing
    glm::vec3 color {0.6f};
};

// An accessory part and where it sits relative to the head centre.
struct AccessoryAttachment {
    int partIndex = -1;
    glm::vec3 offset {0.0f};
    float pitch = 0.0f;
    float yaw = 0.0f;
};

// One player's body: a "Player" folder and seven parts appended to the world.
// Only the root part ("HumanoidRootPart") has a physics body; the limbs are
// posed around it every frame. The local player's root is a dynamic body
// driven by input; other players' roots are kinematic, non-colliding bodies
// that glide to the positions their state messages name.
//
// Every operation that needs the root does nothing without a valid,
// undestroyed root (and, where it touches the body, without a body). A
// character never removes parts from the world; parts it no longer wants
// are marked destroyed. Angles are in degrees.
class Character {
public:
    Character(glm::vec3 spawn, PhysicsWorld* physics, std::deque<Part>* parts, glm::vec3 headColor,
        glm::vec3 torsoColor, glm::vec3 leftArmColor, glm::vec3 rightArmColor, glm::vec3 leftLegColor,
        glm::vec3 rightLegColor);
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    // The root's parent (the "Player" folder), or -1 without a root.
    int getFolderIndex() const;
    glm::vec3 getPosition() const;

    // Local movement from the keys, turned by the camera's yaw (degrees).
    void handleInput(bool forward, bool back, bool left, bool right, bool jump, float cameraYaw,
        float zoomDelta, float dt);
    // The per-frame step: movement extras, fall-out, pose, camera follow. A
    // local root whose numbers are lost (physics_body.h's range) respawns.
    // The follow places the eye at *cameraPosition behind the character along
    // cameraFront; a null position leaves the camera alone.
    void update(float dt, glm::vec3* cameraPosition, glm::vec3 cameraFront = {});

    void respawn();
    void takeDamage(float amount);
    // Health and movement numbers from the server or a script. A set holding
    // a non-finite number is dropped whole (false): NaN would slip past every
    // comparison and leave a character that can't die.
    bool applyHumanoidState(float newHealth, float newMaxHealth, float newWalkSpeed, float newJumpPower);
    void teleport(glm::vec3 position);
    void setFaceTexture(unsigned int textureId);
    void setHeldTool(bool holding, bool valid, PartShape shape, glm::vec3 size, glm::vec3 color);
    void setNetworkControlled(bool remote);
    void applyNetworkState(glm::vec3 position, float yaw, bool moving, bool airborne);
    // Replaces the accessory parts, unless this exact item list is shown.
    void setAccessories(const std::string& items, const std::vector<AvatarItemPart>& itemParts);

    bool networkControlled = false;
    bool airborne = false;
    float targetYaw = 0.0f;
    float yaw = 0.0f; // reported in the local player's state
    glm::vec3 moveDirection {0.0f};
    float walkSpeed = 20.0f;
    float jumpPower = 12.0f;
    float health = 100.0f;
    float maxHealth = 100.0f;
    PhysicsWorld* physics;
    std::deque<Part>* parts;
    glm::vec3 spawn; // the feet's position
    int headIndex = -1;
    int torsoIndex = -1;
    int leftArmIndex = -1;
    int rightArmIndex = -1;
    int leftLegIndex = -1;
    int rightLegIndex = -1;
    std::vector<AccessoryAttachment> accessories;
    std::string appliedItems;
    int heldToolIndex = -1;
    bool toolEquipped = false;
    float toolBlend = 0.0f;
    float walkBlend = 0.0f;
    float airBlend = 0.0f;
    float idleTime = 0.0f;
    float walkPhase = 0.0f; // radians
    bool moving = false;
    float cameraDistance = 15.0f;
    float targetCameraDistance = 15.0f;
    glm::vec3 netTargetPosition;
    float netTargetYaw = 0.0f;
    float facingYaw = 0.0f; // the yaw that is shown
    bool hasNetTarget = false;
    int rootIndex = -1;

private:
    Part* partAt(int index) const;
    Part* root() const;
    // The root part's body; null without one (or without a physics world).
    btRigidBody* rootBody() const;
    int appendPart(const Part& part);
    Part bodyPart(const char* name, int folder, glm::vec3 size, glm::vec3 color) const;
    void sendRootToSpawn(btRigidBody* body);
    void pose(const Part& rootPart);
};
