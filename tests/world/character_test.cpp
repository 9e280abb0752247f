/*
 * Tests the player character in a real physics world. It covers the folder and seven body parts
 * made at construction, walking and turning from keys, jumping, falling, damage and respawn, and
 * the refusal of non-finite or far numbers. It also covers network-controlled characters that snap
 * or glide to received states, limb posing, held tools, accessories and the follow camera.
 * CharacterTest builds a floor and one local character, and each test drives it through
 * handleInput, update and physics steps. Only the root part has a body, so the checks read that
 * body or the parts vector at the character's stored indices.
 */
#include "physics_fixture.h"

#include "world/character.h"
#include "platform/finite.h"
#include "world/angles.h"
#include "world/physics_body.h"
#include "world/player_parts.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <limits>
#include <memory>

namespace {

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// What the character's follow and movement use of a camera: the eye, where it
// looks (yaw and pitch in degrees: yaw 90 looks along +Z, positive pitch looks
// up) and that yaw.
struct FollowCamera {
    // front comes from yaw and pitch as spherical angles: yaw 90 and pitch 0 give (cos 90, 0, sin
    // 90) = (0, 0, 1), along +Z. Pitch tilts the vector and shortens its horizontal part.
    FollowCamera(glm::vec3 eye, float yawDegrees, float pitchDegrees = 0.0f)
        : position(eye), yaw(yawDegrees)
    {
        float yawRadians = glm::radians(yawDegrees), pitchRadians = glm::radians(pitchDegrees);
        front = glm::normalize(glm::vec3(std::cos(yawRadians) * std::cos(pitchRadians), std::sin(pitchRadians),
                                         std::sin(yawRadians) * std::cos(pitchRadians)));
    }

    glm::vec3 position;
    glm::vec3 front;
    float yaw;
};

// A character standing on a floor at the origin, and a camera behind it
// looking along +Z (so "right" is -X).
class CharacterTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        // The floor is added before the character, so the floor takes index 0 and the character's
        // parts follow it.
        PhysicsFixture::SetUp();
        add(floorPart());
        character = makeCharacter();
    }

    std::unique_ptr<Character> makeCharacter(glm::vec3 spawn = glm::vec3(0.0f))
    {
        glm::vec3 skin(0.8f, 0.6f, 0.4f), shirt(0.2f, 0.4f, 0.8f), trousers(0.2f, 0.6f, 0.2f);
        // Six colours follow the physics world and the parts list; the construction test expects
        // the head to get skin and the left leg trousers.
        return std::make_unique<Character>(spawn, &physics, &parts, skin, shirt, skin, skin, trousers, trousers);
    }

    Part& root() { return parts[character->rootIndex]; }
    Part& part(int index) { return parts[index]; }

    void input(const std::string& keys, float dt = 1.0f / 60.0f)
    {
        // Each held key becomes one of handleInput's forward, back, left, right and jump flags,
        // passed with the fixture camera's yaw and no zoom.
        auto held = [&](char key) { return keys.find(key) != std::string::npos; };
        character->handleInput(held('W'), held('S'), held('A'), held('D'), held(' '), camera.yaw, 0.0f, dt);
    }

    // The camera sits 10 behind the origin and 5 up, looking along +Z with yaw 90.
    FollowCamera camera {glm::vec3(0, 5, -10), 90.0f};
    std::unique_ptr<Character> character;
};

std::unique_ptr<Character> remoteOf(std::unique_ptr<Character> character)
{
    // Hands back a fresh character switched to network control.
    character->setNetworkControlled(true);
    return character;
}

}

TEST(NormalizeAngle, WrapsIntoAHalfTurnEitherWay)
{
    // Angles wrap into [-180, 180]: 540 gives 180, 359 gives -1 and 181 gives -179. Either end is
    // kept as given, and NaN or an infinity becomes 0.
    const std::pair<float, float> cases[] = {
        {540, 180}, {-190, 170}, {kInf, 0}, {-kInf, 0}, {kNan, 0}, {0, 0},
        {180, 180}, {-180, -180}, {720, 0}, {359, -1}, {-540, -180}, {181, -179},
    };
    for (auto [angle, wrapped] : cases)
        EXPECT_FLOAT_EQ(normalizeAngle(angle), wrapped) << angle;
}

TEST_F(CharacterTest, ConstructionAppendsTheFolderAndSevenParts)
{
    const char* names[] = {"Player", "HumanoidRootPart", "Torso", "Head", "LeftArm", "RightArm", "LeftLeg", "RightLeg"};
    // Index 0 is the floor from SetUp; the folder is at index 1 and the seven parts follow it.
    ASSERT_EQ(parts.size(), 9u); // the floor first
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(parts[1 + i].name, names[i]);
        // The folder has no parent, and each body part is a child of the folder at index 1.
        EXPECT_EQ(parts[1 + i].parent, i == 0 ? -1 : 1);
        // Only HumanoidRootPart, the second name, gets a physics body.
        EXPECT_EQ(physics.bodyOf(&parts[1 + i]) != nullptr, i == 1) << names[i];
    }
    EXPECT_EQ(character->getFolderIndex(), 1);
    EXPECT_EQ(character->getPosition(), glm::vec3(0, 2.5f, 0));
    EXPECT_EQ(part(character->headIndex).color, glm::vec3(0.8f, 0.6f, 0.4f));
    EXPECT_EQ(part(character->leftLegIndex).color, glm::vec3(0.2f, 0.6f, 0.2f));
    btRigidBody* body = physics.bodyOf(&root());
    EXPECT_EQ(bodyType(body), BodyType::Dynamic);
    // An angular factor of (0, 1, 0) lets the body turn only about Y.
    EXPECT_EQ(body->getAngularFactor(), btVector3(0, 1, 0));
    EXPECT_EQ(body->getFriction(), 0.0f);

    character->setFaceTexture(42);
    EXPECT_EQ(part(character->headIndex).faceTexId, 42u);

    // With the root destroyed, the folder index stays the same but getPosition falls back to the
    // origin.
    root().destroyed = true;
    EXPECT_EQ(character->getFolderIndex(), 1);
    EXPECT_EQ(character->getPosition(), glm::vec3(0));
}

TEST_F(CharacterTest, KeysSetTheWalkingVelocity)
{
    struct Case {
        std::string keys;
        glm::vec3 velocity;
        float facing;
    };
    // On a diagonal each axis gets 20 times sqrt(0.5), about 14.14, so the total speed stays 20.
    const float d = 20.0f * std::sqrt(0.5f);
    const Case cases[] = {
        {"W", {0, 0, 20}, 0},
        {"WD", {-d, 0, d}, -45}, // diagonals are no faster
        {"A", {20, 0, 0}, 90},
        {"S", {0, 0, -20}, 180},
        {"WS", {0, 0, 0}, 30}, // cancelled out: no movement, facing kept
        {"", {0, 0, 0}, 30},
    };
    for (const Case& c : cases) {
        // Facing starts at 30 in each case, so the cases without movement show that it is left
        // alone.
        character->facingYaw = 30.0f;
        // Many short frames turn the character all the way.
        for (int frame = 0; frame < 120; ++frame)
            input(c.keys);
        glm::vec3 velocity = linearVelocity(physics.bodyOf(&root()));
        EXPECT_NEAR(velocity.x, c.velocity.x, 1e-3f) << c.keys;
        EXPECT_NEAR(velocity.z, c.velocity.z, 1e-3f) << c.keys;
        // The difference is wrapped first, so 180 and -180 count as equal.
        EXPECT_NEAR(std::abs(normalizeAngle(character->facingYaw - c.facing)), 0.0f, 0.01f) << c.keys;
        EXPECT_EQ(glm::length(character->moveDirection) > 0.5f, glm::length(c.velocity) > 0) << c.keys;
    }
}

TEST_F(CharacterTest, TurningStaysStableOnLongFrames)
{
    // Half-second frames: a turn gain of 15 x dt would swing past the
    // target by several turns and never settle.
    for (int frame = 0; frame < 10; ++frame) {
        // With dt 0.5 the turn goes straight to -90, right of a camera looking along +Z, instead
        // of overshooting.
        input("D", 0.5f);
        EXPECT_NEAR(character->facingYaw, -90.0f, 1e-3f) << frame;
    }
    // Short frames turn a share of the way.
    input("W", 1.0f / 60.0f);
    // One 1/60 s frame from -90 towards the forward facing of 0 covers a quarter of the 90 degree
    // gap, giving -67.5.
    EXPECT_NEAR(character->facingYaw, -90.0f + 90.0f * 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(character->yaw, -90.0f);
}

TEST_F(CharacterTest, JumpsOnlyAtNearZeroVerticalSpeed)
{
    // Each pair is the vertical speed before and after a jump press. At 0.05, -0.09 or 0 the jump
    // sets 12, while -5 and 0.5 are left unchanged.
    const std::pair<float, float> cases[] = {{-5.0f, -5.0f}, {0.5f, 0.5f}, {0.05f, 12.0f}, {-0.09f, 12.0f}, {0.0f, 12.0f}};
    for (auto [before, after] : cases) {
        setLinearVelocity(physics.bodyOf(&root()), {0, before, 0});
        input(" ");
        EXPECT_FLOAT_EQ(linearVelocity(physics.bodyOf(&root())).y, after) << before;
    }
}

TEST_F(CharacterTest, WalksAlongTheFloorUnderRealPhysics)
{
    // Half a second of physics lets the character settle on the floor first.
    run(0.5f);
    for (int frame = 0; frame < 60; ++frame) {
        input("W");
        character->update(1.0f / 60.0f, &camera.position, camera.front);
        physics.step(1.0f / 60.0f);
    }
    // At 20 units a second for 60 frames of 1/60 s, the root travels about 20 along +Z.
    EXPECT_NEAR(root().position.z, 20.0f, 1.0f);
    EXPECT_NEAR(root().position.y, 2.5f, 0.1f);
    EXPECT_TRUE(character->moving);
    EXPECT_FALSE(character->airborne);
    // The camera follows from behind and above.
    character->update(1.0f / 60.0f, &camera.position, camera.front);
    // The follow camera sits cameraDistance behind the root along the view direction and 3 above
    // it.
    EXPECT_NEAR(camera.position.z, root().position.z - character->cameraDistance, 1e-3f);
    EXPECT_NEAR(camera.position.y, root().position.y + 3.0f, 1e-3f);
}

TEST_F(CharacterTest, ThinFloorHoldsAFallingCharacterAtAnyFrameRate)
{
    // The extra falling pull grows with the frame time, so long frames make
    // for long steps; none may carry the character through the floor.
    const float platformTop = 40.0f;
    // The platform is 0.2 thick and centred 0.1 below platformTop, so its top is exactly at
    // platformTop.
    Part platform = makePart(PartShape::Block, {0, platformTop - 0.1f, 0}, {20, 0.2f, 20});
    add(platform);
    for (float framesPerSecond : {60.0f, 20.0f, 10.0f, 5.0f, 3.0f, 2.0f}) {
        auto faller = makeCharacter({0, platformTop + 30.0f, 0});
        Part& fallerRoot = parts[faller->rootIndex];
        const float dt = 1.0f / framesPerSecond;
        // lowest keeps the deepest root height over all frames, so falling through the floor fails
        // the test even if the faller later comes back above it.
        float lowest = fallerRoot.position.y;
        for (int frame = 0; frame < int(8.0f * framesPerSecond); ++frame) {
            faller->handleInput(false, false, false, false, false, camera.yaw, 0.0f, dt);
            faller->update(dt, nullptr);
            physics.step(dt);
            lowest = std::min(lowest, fallerRoot.position.y);
        }
        EXPECT_GT(lowest, platformTop) << framesPerSecond << " frames a second";
        EXPECT_GT(fallerRoot.position.y, platformTop) << framesPerSecond << " frames a second";
        // Below ten frames a second one frame's pull is so strong that
        // every landing bounces; above, the character comes to rest.
        if (framesPerSecond >= 10.0f) {
            EXPECT_NEAR(fallerRoot.position.y, platformTop + 2.5f, 0.1f) << framesPerSecond << " frames a second";
        }
        // Each faller's body is removed before the next frame rate is tried, so later fallers
        // can't land on it.
        physics.removePart(&fallerRoot);
    }
}

TEST_F(CharacterTest, FallingOutOfTheWorldCostsHealthUntilRespawn)
{
    struct Case {
        float maxHealth;
        int framesUntilRespawn;
    };
    // Each update out of the world costs 100 health, and reaching 0 or less respawns. At 100 that
    // happens on the first update, at 250 and 300 on the third, and at 301 on the fourth.
    const Case cases[] = {{100, 1}, {250, 3}, {300, 3}, {301, 4}};
    for (const Case& c : cases) {
        character->maxHealth = character->health = c.maxHealth;
        // y -190 counts as out of the world here; the body and the part are both placed there.
        setBodyPosition(physics.bodyOf(&root()), {0, -190, 0});
        root().position = {0, -190, 0};
        for (int frame = 1; frame < c.framesUntilRespawn; ++frame) {
            character->update(1.0f / 60.0f, nullptr);
            EXPECT_FLOAT_EQ(character->health, c.maxHealth - 100.0f * float(frame));
        }
        character->update(1.0f / 60.0f, nullptr);
        EXPECT_FLOAT_EQ(character->health, c.maxHealth);
        // Respawn puts the root back at the spawn, 2.5 above the origin, with no velocity.
        EXPECT_EQ(bodyPosition(physics.bodyOf(&root())), glm::vec3(0, 2.5f, 0));
        EXPECT_EQ(linearVelocity(physics.bodyOf(&root())), glm::vec3(0));
    }
}

TEST_F(CharacterTest, DamageAndRespawn)
{
    character->teleport({10, 10, 10});
    character->takeDamage(30);
    EXPECT_FLOAT_EQ(character->health, 70);
    // A NaN hit is ignored rather than turning health into NaN.
    character->takeDamage(kNan);
    EXPECT_FLOAT_EQ(character->health, 70);
    EXPECT_EQ(bodyPosition(physics.bodyOf(&root())), glm::vec3(10, 10, 10));
    character->maxHealth = 150;
    // With a maximum of 150 and health at 70, a hit of 70 brings health to 0, which respawns the
    // character at the full 150.
    character->takeDamage(70);
    EXPECT_FLOAT_EQ(character->health, 150);
    EXPECT_EQ(bodyPosition(physics.bodyOf(&root())), glm::vec3(0, 2.5f, 0));

    // A remote character's part goes to the spawn point itself.
    auto remote = remoteOf(makeCharacter({5, 0, 5}));
    remote->health = 1;
    parts[remote->rootIndex].position = {50, 50, 50};
    remote->respawn();
    EXPECT_FLOAT_EQ(remote->health, 100);
    EXPECT_EQ(parts[remote->rootIndex].position, glm::vec3(5, 0, 5));
}

// A root whose numbers the simulation lost (whatever broke them) would stay
// lost: no fall-out check fires on NaN. The next update respawns it.
TEST_F(CharacterTest, ALostRootRespawnsWithFullHealth)
{
    struct Case {
        const char* what;
        std::function<void(btRigidBody&)> breakRoot;
    };
    // Each case corrupts the root body in a different way that no fall-out check would catch.
    const Case cases[] = {
        {"NaN position", [](btRigidBody& body) { body.getWorldTransform().setOrigin(btVector3(kNan, 3, 0)); }},
        {"far position", [](btRigidBody& body) { body.getWorldTransform().setOrigin(btVector3(0, 3e30f, 0)); }},
        {"NaN velocity", [](btRigidBody& body) { body.setLinearVelocity(btVector3(0, kNan, 0)); }},
        {"NaN orientation and position",
         [](btRigidBody& body) {
             body.getWorldTransform().setRotation(btQuaternion(kNan, kNan, kNan, kNan));
             body.getWorldTransform().setOrigin(btVector3(kInf, 0, 0));
         }},
    };
    for (const Case& c : cases) {
        character->teleport({7, 7, 7});
        character->health = 40;
        c.breakRoot(*physics.bodyOf(&root()));
        character->update(1.0f / 60.0f, nullptr);
        EXPECT_FLOAT_EQ(character->health, 100) << c.what;
        EXPECT_EQ(bodyPosition(physics.bodyOf(&root())), glm::vec3(0, 2.5f, 0)) << c.what;
        // After the respawn the part and the body agree at the spawn.
        EXPECT_EQ(root().position, glm::vec3(0, 2.5f, 0)) << c.what;
        EXPECT_EQ(linearVelocity(physics.bodyOf(&root())), glm::vec3(0)) << c.what;
        EXPECT_TRUE(isFinite(bodyOrientation(physics.bodyOf(&root())))) << c.what;
        // Half a second more of physics checks that the repaired character still rests on the
        // floor.
        run(0.5f);
        character->update(1.0f / 60.0f, nullptr);
        EXPECT_NEAR(character->getPosition().y, 2.5f, 0.05f) << c.what;
    }
    // A teleport out of that range is refused, as a non-finite one is.
    character->teleport({0, 2e7f, 0});
    EXPECT_NEAR(bodyPosition(physics.bodyOf(&root())).y, 2.5f, 0.05f);
}

TEST_F(CharacterTest, NumbersFromOutsideMustBeFinite)
{
    setLinearVelocity(physics.bodyOf(&root()), {3, 3, 3});
    // Each non-finite teleport is ignored, leaving both the part and the body at the spawn.
    for (glm::vec3 bad : {glm::vec3(kNan, 0, 0), glm::vec3(0, kInf, 0), glm::vec3(0, 0, -kInf)})
        character->teleport(bad);
    EXPECT_EQ(root().position, glm::vec3(0, 2.5f, 0));
    EXPECT_EQ(bodyPosition(physics.bodyOf(&root())), glm::vec3(0, 2.5f, 0));
    character->teleport({1, 2, 3});
    EXPECT_EQ(root().position, glm::vec3(1, 2, 3));
    EXPECT_EQ(bodyPosition(physics.bodyOf(&root())), glm::vec3(1, 2, 3));
    // A valid teleport also clears the velocity set above.
    EXPECT_EQ(linearVelocity(physics.bodyOf(&root())), glm::vec3(0));

    auto remote = remoteOf(makeCharacter());
    remote->applyNetworkState({4, 4, 4}, 10, false, false);
    // States with a NaN position or an infinite yaw are dropped whole: the target, yaw and moving
    // flag all keep the first state's values.
    remote->applyNetworkState({kNan, 0, 0}, 20, true, true);
    remote->applyNetworkState({5, 5, 5}, kInf, true, true);
    EXPECT_EQ(remote->netTargetPosition, glm::vec3(4, 4, 4));
    EXPECT_FLOAT_EQ(remote->netTargetYaw, 10);
    EXPECT_FALSE(remote->moving);
    remote->update(0.1f, nullptr);
    EXPECT_TRUE(isFinite(parts[remote->rootIndex].position));
}

TEST_F(CharacterTest, RemoteStatesSnapWhenFarAndGlideWhenNear)
{
    auto remote = remoteOf(makeCharacter());
    Part& remoteRoot = parts[remote->rootIndex];
    EXPECT_EQ(bodyType(physics.bodyOf(&remoteRoot)), BodyType::Kinematic);
    EXPECT_FALSE(remoteRoot.canCollide);
    // A remote root is kinematic and collides with nothing, so only received network states move
    // it.
    EXPECT_EQ(physics.bodyOf(&remoteRoot)->getBroadphaseHandle()->m_collisionFilterMask, kCollideWithNothing);
    // Local input is not for remote characters.
    character->handleInput(true, false, false, false, false, camera.yaw, 0, 0.1f);
    // The same forward input that moves the local character leaves the remote body's velocity at
    // zero.
    remote->handleInput(true, false, false, false, false, camera.yaw, 0, 0.1f);
    EXPECT_EQ(linearVelocity(physics.bodyOf(&remoteRoot)), glm::vec3(0));

    // The first state always snaps, as does one more than 25 units away.
    remote->applyNetworkState({100, 0, 0}, 90, true, false);
    EXPECT_EQ(remoteRoot.position, glm::vec3(100, 0, 0));
    EXPECT_FLOAT_EQ(remote->facingYaw, 90);
    // The new state is 30 units from (100, 0, 0), past the 25 unit limit, so it snaps too.
    remote->applyNetworkState({100, 0, 30}, 90, true, false);
    EXPECT_EQ(remoteRoot.position, glm::vec3(100, 0, 30));

    // 20 units glide: 63 % of the way after 1/15 s, at any frame rate.
    for (int frames : {1, 4, 10}) {
        // Each round first settles at z 30 with a long update, then glides the 20 units towards z
        // 50.
        remote->applyNetworkState({100, 0, 30}, 90, true, false);
        remote->update(1.0f, nullptr);
        remote->applyNetworkState({100, 0, 50}, 90, true, false);
        for (int frame = 0; frame < frames; ++frame)
            remote->update(1.0f / 15.0f / float(frames), nullptr);
        // The glide closes the gap exponentially with a 1/15 s time constant. After 1/15 s the
        // root is at 30 + 20(1 - e^-1), about 42.64, whether that time is split into 1, 4 or 10
        // updates.
        EXPECT_NEAR(remoteRoot.position.z, 30.0f + 20.0f * (1.0f - std::exp(-1.0f)), 1e-3f) << frames;
        // The body moves with the part, so both agree after the glide.
        EXPECT_EQ(bodyPosition(physics.bodyOf(&remoteRoot)), remoteRoot.position);
    }

    // Back to local control.
    remote->setNetworkControlled(false);
    // Switching back restores a dynamic body that collides with everything.
    EXPECT_EQ(bodyType(physics.bodyOf(&remoteRoot)), BodyType::Dynamic);
    EXPECT_TRUE(remoteRoot.canCollide);
    EXPECT_EQ(physics.bodyOf(&remoteRoot)->getBroadphaseHandle()->m_collisionFilterMask, kCollideWithAll);
}

TEST_F(CharacterTest, LocalCharacterIsPosedFromItsFacing)
{
    // Setting facingYaw directly and sending no keys keeps the character facing 135.
    character->facingYaw = 135.0f;
    input("");
    physics.step(1.0f / 60.0f);
    // The write-back folds the yaw: a facing of 135 comes back as 45 with a
    // half turn of pitch and roll.
    ASSERT_NEAR(root().rotation.y, 45.0f, 1e-3f);

    character->update(1.0f / 60.0f, nullptr);
    const Part& head = part(character->headIndex);
    // The head is posed from the facing rather than from the folded root rotation, so it reads
    // 135.
    EXPECT_NEAR(head.rotation.y, 135.0f, 1e-3f);
    const Part& leftArm = part(character->leftArmIndex);
    // Left of a character facing (sin 135, 0, cos 135) lies towards +X, +Z.
    glm::vec3 side = leftArm.position - root().position;
    // For a facing of 135 the left arm sits 1.5 to the side: x = -1.5 cos 135, about 1.06, and z =
    // 1.5 sin 135, also about 1.06.
    EXPECT_NEAR(side.x, -1.5f * std::cos(glm::radians(135.0f)), 0.1f);
    EXPECT_NEAR(side.z, 1.5f * std::sin(glm::radians(135.0f)), 0.1f);
}

TEST_F(CharacterTest, HeldToolIsClampedShownAndHidden)
{
    // When not equipped, no tool part is made and heldToolIndex stays -1.
    character->setHeldTool(false, true, PartShape::Ball, glm::vec3(1), glm::vec3(1));
    EXPECT_EQ(character->heldToolIndex, -1);
    size_t before = parts.size();

    character->setHeldTool(true, true, PartShape::Ball, {0.1f, 20, 3}, {1, 0, 0});
    ASSERT_EQ(parts.size(), before + 1);
    Part& tool = parts.back();
    EXPECT_EQ(tool.name, "HeldTool");
    EXPECT_EQ(tool.parent, character->getFolderIndex());
    // Each axis is clamped into [0.2, 8]: 0.1 becomes 0.2, 20 becomes 8 and 3 is kept.
    EXPECT_EQ(tool.size, glm::vec3(0.2f, 8, 3));
    EXPECT_EQ(tool.shape, PartShape::Ball);
    EXPECT_FALSE(tool.destroyed);
    // The tool is only shown and gets no physics body.
    EXPECT_EQ(physics.bodyOf(&tool), nullptr);

    // Held long enough, the left arm points forward and the tool stands at
    // its end, reaching its half length less 0.4 past the hand.
    for (int frame = 0; frame < 200; ++frame)
        character->update(0.05f, nullptr);
    // After 200 frames of 0.05 s the arm has eased all the way to a pitch of -90.
    EXPECT_NEAR(part(character->leftArmIndex).rotation.x, -90.0f, 0.01f);
    glm::vec3 reach = tool.position - root().position;
    EXPECT_NEAR(reach.x, -1.5f, 0.01f);
    // The tool's centre is 1.5 above the root plus half its length of 8 less 0.4, which adds 3.6.
    EXPECT_NEAR(reach.y, 1.5f + 3.6f, 0.01f);
    EXPECT_NEAR(reach.z, 2.0f, 0.01f);

    // Equipped but not shown destroys the tool part, while toolEquipped stays true.
    character->setHeldTool(true, false, PartShape::Block, glm::vec3(1), glm::vec3(1));
    EXPECT_TRUE(tool.destroyed);
    EXPECT_TRUE(character->toolEquipped);
    character->setHeldTool(false, true, PartShape::Block, glm::vec3(1), glm::vec3(1));
    EXPECT_TRUE(tool.destroyed);
    // Hiding the tool again makes no new part.
    EXPECT_EQ(parts.size(), before + 1);
}

TEST_F(CharacterTest, AccessoriesAreReplacedOnlyWhenTheListChanges)
{
    // The list starts empty, so before counts the parts with no accessory present.
    character->setAccessories("", {});
    size_t before = parts.size();
    AvatarItemPart hat {.shape = PartShape::Ball, .size = glm::vec3(1), .offset = {0, 1, 0}, .color = {1, 0, 0}};
    character->setAccessories("hat", {hat});
    // Passing the same list string twice adds only one part, because nothing changed.
    character->setAccessories("hat", {hat});
    ASSERT_EQ(parts.size(), before + 1);
    EXPECT_EQ(parts.back().name, "Accessory");

    character->update(1.0f / 60.0f, nullptr);
    // Once an update has positioned it, the hat's part sits 3.125 above the root.
    EXPECT_NEAR(parts.back().position.y - root().position.y, 3.125f, 1e-4f);

    // A changed list destroys the old part and appends one per item, so parts grows by two more
    // and the new accessories start at before + 1.
    character->setAccessories("glasses,hat", {hat, hat});
    EXPECT_EQ(parts.size(), before + 3);
    EXPECT_TRUE(parts[before].destroyed);
    EXPECT_EQ(character->accessories.size(), 2u);
    EXPECT_EQ(character->accessories[0].partIndex, int(before) + 1);
}

TEST_F(CharacterTest, ZoomStaysInRangeAndTheCameraEasesThere)
{
    // A positive zoom of 100 clamps the target to the minimum of 2, a negative one to the maximum
    // of 50, and NaN leaves it unchanged.
    character->handleInput(false, false, false, false, false, camera.yaw, 100.0f, 0.1f);
    EXPECT_EQ(character->targetCameraDistance, 2.0f);
    character->handleInput(false, false, false, false, false, camera.yaw, -100.0f, 0.1f);
    EXPECT_EQ(character->targetCameraDistance, 50.0f);
    character->handleInput(false, false, false, false, false, camera.yaw, kNan, 0.1f);
    EXPECT_EQ(character->targetCameraDistance, 50.0f);

    character->update(0.1f, &camera.position, camera.front);
    // Easing from 15 towards 50 over 0.1 s at a rate of 12 gives 15 + 35(1 - e^-1.2), about 39.46.
    float expected = 15.0f + 35.0f * (1.0f - std::exp(-1.2f));
    EXPECT_NEAR(character->cameraDistance, expected, 1e-3f);
    EXPECT_NEAR(camera.position.z, root().position.z - expected, 1e-3f);
}

TEST_F(CharacterTest, EyeStaysInFrontOfPartsBehindTheCharacter)
{
    run(0.5f);
    const float dt = 1.0f / 60.0f;
    // Looking up from the default distance would put the eye under the floor.
    FollowCamera lookingUp(glm::vec3(0.0f), 90.0f, 40.0f);
    // Looking up 40 degrees, the eye is pulled in so it stays above the floor, yet it remains more
    // than 3 behind the root.
    character->update(dt, &lookingUp.position, lookingUp.front);
    EXPECT_GT(lookingUp.position.y, 0.2f);
    EXPECT_LT(lookingUp.position.z, root().position.z - 3.0f); // still behind the character

    // A wall behind the back: the eye stays on this side of it.
    Part& wall = add(makePart(PartShape::Block, {0, 5, -6}, {20, 10, 1}));
    FollowCamera level(glm::vec3(0.0f), 90.0f);
    character->update(dt, &level.position, level.front);
    // The wall's near face is at z -5.5; the eye must stay more than 0.2 in front of it.
    EXPECT_GT(level.position.z, -5.5f + 0.2f);
    EXPECT_LT(level.position.z, root().position.z);

    // A part that collides with nothing (another player's root among them)
    // doesn't move the eye.
    wall.canCollide = false;
    // syncPart passes the changed canCollide on to the physics body before the next camera check.
    physics.syncPart(&wall);
    character->update(dt, &level.position, level.front);
    // With the wall ignored, the eye returns to the full cameraDistance behind the root.
    EXPECT_NEAR(level.position.z, root().position.z - character->cameraDistance, 1e-3f);
}

TEST_F(CharacterTest, LeavingRetiresTheCharactersParts)
{
    auto remote = remoteOf(makeCharacter());
    int folder = remote->getFolderIndex();
    int bodies = physics.bodyCount();
    // Retiring removes exactly one body, the root's, and marks the folder and its seven parts
    // destroyed.
    retireCharacterParts(*remote, 3);
    EXPECT_EQ(physics.bodyCount(), bodies - 1);
    for (int index = folder; index < folder + 8; ++index)
        EXPECT_TRUE(parts[index].destroyed) << index;
    // The local character's parts are left untouched.
    EXPECT_FALSE(parts[character->rootIndex].destroyed);

    // A destroyed root leaves the character inert.
    remote->update(0.1f, nullptr);
    remote->teleport({1, 1, 1});
    // An update and a teleport on the retired character change nothing, and its position reads as
    // the origin.
    EXPECT_EQ(remote->getPosition(), glm::vec3(0));
}
