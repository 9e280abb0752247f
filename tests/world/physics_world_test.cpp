/*
 * Tests PhysicsWorld against real parts held in the fixture's deque. The tests cover how each part
 * shape becomes a collision shape, and how raycasts pick, skip or miss parts. A body belongs to a
 * part's address: adding the same part twice gives one body, and copies get bodies of their own.
 * Parts of one kind and size share a shape, which is counted and freed with its last body.
 * Stepping writes positions back only for dynamic bodies, and syncPart switches anchoring and
 * collision. The remaining tests cover how friction and bounciness combine, what a kinematic move
 * does, and when bodies sleep and wake.
 */
#include "physics_fixture.h"

#include "world/angles.h"
#include "world/physics_body.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <cmath>
#include <limits>

namespace {

using PhysicsWorldTest = PhysicsFixture;

const glm::vec3 down(0, -1, 0);

}

TEST_F(PhysicsWorldTest, BallRadiusIsHalfTheLargestSize)
{
    // Each case pairs a size with half its largest component: {1,4,2} gives 2, {3,1,1} gives 1.5
    // and {1,1,0.5} gives 0.5.
    const std::pair<glm::vec3, float> cases[] = {{{1, 4, 2}, 2.0f}, {{3, 1, 1}, 1.5f}, {{1, 1, 0.5f}, 0.5f}};
    for (auto [size, radius] : cases) {
        Part& ball = add(makePart(PartShape::Ball, {0, 0, 0}, size));
        ASSERT_NE(physics.bodyOf(&ball), nullptr);
        ASSERT_EQ(physics.shapeOf(&ball)->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
        EXPECT_FLOAT_EQ(static_cast<const btSphereShape*>(physics.shapeOf(&ball))->getRadius(), radius);
        // The surface is where the radius says.
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, -10, 0}, hit));
        // The ball sits at the origin, so a ray cast straight down first meets it at y equal to
        // the radius.
        EXPECT_NEAR(hit.point.y, radius, 1e-3f);
        // The part stays in the deque but loses its body, so the next case's ball is the only
        // thing the ray can hit.
        physics.removePart(&ball);
    }
}

TEST_F(PhysicsWorldTest, CylinderHasNoBodyAndRaysPassThroughIt)
{
    Part& cylinder = add(makePart(PartShape::Cylinder, {0, 0, 0}, {4, 4, 4}));
    Part& wall = add(makePart(PartShape::Block, {0, 0, -5}));
    EXPECT_EQ(physics.bodyOf(&cylinder), nullptr);
    EXPECT_EQ(physics.shapeOf(&cylinder), nullptr);
    // Removing a part that has no body leaves the wall's body alone, so one body remains.
    physics.removePart(&cylinder);
    EXPECT_EQ(physics.bodyCount(), 1);

    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 10}, {0, 0, -10}, hit));
    EXPECT_EQ(hit.part, &wall);
}

// A 2x2x2 wedge: upright back face at z = -1, slope falling towards +z.
TEST_F(PhysicsWorldTest, WedgeSlopeFallsTowardsPlusZ)
{
    struct Case {
        glm::vec3 rotation, from, to, point, normal;
    };
    // The slope rises 2 over a run of 2, so its unit normal has y and z components of sqrt(0.5).
    const float s = std::sqrt(0.5f);
    // On the slope y equals -z. A ray straight down at z = 0.5 meets it at y = -0.5, and at z =
    // -0.5 it meets it at y = 0.5. At z = -0.8 the slope stands at y = 0.8, so a sideways ray at y
    // = 0.5 strikes the x = 1 side face instead.
    const Case cases[] = {
        {{0, 0, 0}, {0, 5, 0.5f}, {0, -5, 0.5f}, {0, -0.5f, 0.5f}, {0, s, s}},
        {{0, 0, 0}, {0.3f, 5, -0.5f}, {0.3f, -5, -0.5f}, {0.3f, 0.5f, -0.5f}, {0, s, s}},
        {{0, 0, 0}, {0, 0, -5}, {0, 0, 5}, {0, 0, -1}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 5}, {0, 0, -5}, {0, 0, 0}, {0, s, s}},
        {{0, 0, 0}, {0, -5, 0.5f}, {0, 5, 0.5f}, {0, -1, 0.5f}, {0, -1, 0}},
        {{0, 0, 0}, {5, 0.5f, -0.8f}, {-5, 0.5f, -0.8f}, {1, 0.5f, -0.8f}, {1, 0, 0}},
        // Turned half a turn about Y, the slope falls towards -z.
        {{0, 180, 0}, {0, 5, -0.5f}, {0, -5, -0.5f}, {0, -0.5f, -0.5f}, {0, s, -s}},
    };
    constexpr float tolerance = 0.02f;
    for (const Case& c : cases) {
        Part wedge = makePart(PartShape::Wedge, {0, 0, 0}, {2, 2, 2});
        wedge.rotation = c.rotation;
        Part& added = add(wedge);
        ASSERT_NE(physics.bodyOf(&added), nullptr);
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast(c.from, c.to, hit));
        EXPECT_EQ(hit.part, &added);
        EXPECT_NEAR(hit.point.x, c.point.x, tolerance);
        EXPECT_NEAR(hit.point.y, c.point.y, tolerance);
        EXPECT_NEAR(hit.point.z, c.point.z, tolerance);
        // A dot product near 1 with the expected unit normal checks the direction only.
        EXPECT_NEAR(glm::dot(hit.normal, c.normal), 1.0f, 1e-3f);
        physics.removePart(&added);
    }
}

TEST_F(PhysicsWorldTest, NonCollidingPartFallsThroughTheFloorYetRaysHitIt)
{
    add(floorPart());
    // This part has no collision but is still dynamic, so gravity pulls it through the floor while
    // the solid box beside it lands.
    Part ghost = makePart(PartShape::Block, {0, 2, 0}, glm::vec3(1), false);
    ghost.canCollide = false;
    Part& falling = add(ghost);
    Part& solid = add(makePart(PartShape::Block, {5, 2, 0}, glm::vec3(1), false));
    run(2.0f);
    // Two seconds of free fall from y = 2 carry it about 19.6 units down, well past -10.
    EXPECT_LT(falling.position.y, -10.0f);
    // A resting unit box has its centre half its height above the floor's top face at y = 0.
    EXPECT_NEAR(solid.position.y, 0.5f, 0.05f);

    RaycastHit hit;
    glm::vec3 at = falling.position;
    // Raycasts still find the ghost, even though it collides with nothing.
    ASSERT_TRUE(physics.raycast(at + glm::vec3(0, 5, 0), at - glm::vec3(0, 5, 0), hit));
    EXPECT_EQ(hit.part, &falling);
}

TEST_F(PhysicsWorldTest, RaycastReturnsTheNearestPartOrTheNextOneWhenIgnored)
{
    Part& near = add(makePart(PartShape::Block, {0, 0, 0}));
    Part& far = add(makePart(PartShape::Block, {0, 0, -5}));
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 10}, {0, 0, -10}, hit));
    EXPECT_EQ(hit.part, &near);
    EXPECT_NEAR(hit.point.z, 0.5f, 1e-3f);
    // The ray runs 20 units from z = 10 and meets the near face at z = 0.5 after 9.5 units, so the
    // fraction is 9.5 / 20 = 0.475.
    EXPECT_NEAR(hit.fraction, 9.5f / 20.0f, 1e-4f);

    // With the near part ignored, the ray goes on to the far block's front face at z = -4.5.
    ASSERT_TRUE(physics.raycast({0, 0, 10}, {0, 0, -10}, hit, &near));
    EXPECT_EQ(hit.part, &far);
    EXPECT_NEAR(hit.point.z, -4.5f, 1e-3f);

    RaycastHit untouched;
    // The 7 is a sentinel: a ray that misses, or one that starts at NaN, must return false and
    // leave the hit untouched.
    untouched.fraction = 7.0f;
    EXPECT_FALSE(physics.raycast({0, 10, 10}, {0, 10, -10}, untouched));
    EXPECT_FALSE(physics.raycast({0, 0, NAN}, {0, 0, -10}, untouched));
    EXPECT_EQ(untouched.fraction, 7.0f);

    // A world that was never initialised reports no hit instead of casting.
    PhysicsWorld uninitialised;
    EXPECT_FALSE(uninitialised.raycast({0, 0, 10}, {0, 0, -10}, untouched));
}

TEST_F(PhysicsWorldTest, BodiesComeAndGoWithTheirParts)
{
    Part& part = add(makePart(PartShape::Block, {0, 0, 0}));
    btRigidBody* first = physics.bodyOf(&part);
    // Adding a part that already has a body keeps that body and creates no second one.
    physics.addPart(&part);
    EXPECT_EQ(physics.bodyOf(&part), first);
    EXPECT_EQ(physics.bodyCount(), 1);

    Part folder = makePart(PartShape::Block, {0, 0, 0});
    folder.isFolder = true;
    // Folders never get a body.
    EXPECT_EQ(physics.bodyOf(&add(folder)), nullptr);

    physics.removePart(&part);
    EXPECT_EQ(physics.bodyOf(&part), nullptr);
    EXPECT_EQ(physics.bodyCount(), 0);

    add(makePart(PartShape::Ball, {3, 0, 0}));
    add(makePart(PartShape::Wedge, {6, 0, 0}));
    // Clearing drops every body, yet the parts stay in the deque, each now reporting no body.
    physics.clear();
    EXPECT_EQ(physics.bodyCount(), 0);
    for (const Part& each : parts)
        EXPECT_EQ(physics.bodyOf(&each), nullptr);
}

// A body belongs to the part at its address, not to the part's value: a copy
// of a part with a body is a new part, which gets a body of its own, and
// dropping it leaves the original's alone.
TEST_F(PhysicsWorldTest, ACopiedPartIsANewPartWithItsOwnBody)
{
    Part& original = add(makePart(PartShape::Ball, {0, 5, 0}, glm::vec3(1), false));
    btRigidBody* originalBody = physics.bodyOf(&original);
    ASSERT_NE(originalBody, nullptr);

    Part copy = original;
    // The copy has a different address, so it starts with no body even though it copies a part
    // that has one.
    EXPECT_EQ(physics.bodyOf(&copy), nullptr);
    Part& added = add(copy);
    btRigidBody* copyBody = physics.bodyOf(&added);
    ASSERT_NE(copyBody, nullptr);
    EXPECT_NE(copyBody, originalBody);
    EXPECT_EQ(physics.bodyCount(), 2);

    physics.removePart(&added);
    EXPECT_EQ(physics.bodyOf(&original), originalBody);
    // Only the original still has a body, so it falls. The removed copy has nothing writing back
    // to it, so it stays at y = 5.
    run(0.5f);
    EXPECT_LT(original.position.y, 5.0f);
    EXPECT_EQ(added.position.y, 5.0f);
}

TEST_F(PhysicsWorldTest, ShapeChangeReplacesTheShape)
{
    Part& part = add(makePart(PartShape::Block, {0, 0, 0}, {2, 2, 2}));
    EXPECT_EQ(physics.shapeOf(&part)->getShapeType(), BOX_SHAPE_PROXYTYPE);
    // A script stores the new shape first, then asks for a new body.
    part.shape = PartShape::Ball;
    physics.removePart(&part);
    physics.addPart(&part);
    // The box shape was freed along with its body, so only the new sphere is counted.
    EXPECT_EQ(physics.bodyCount(), 1);
    EXPECT_EQ(physics.shapeOf(&part)->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
    EXPECT_EQ(physics.bodyOf(&part)->getCollisionShape(), physics.shapeOf(&part));
    // The box went with its body, though the part no longer says Block.
    EXPECT_EQ(physics.shapeCount(), 1);
}

TEST_F(PhysicsWorldTest, PartsOfOneKindAndSizeShareAShapeThatNoResizeChanges)
{
    Part& a = add(makePart(PartShape::Block, {0, 0, 0}, {2, 1, 2}));
    Part& b = add(makePart(PartShape::Block, {10, 0, 0}, {2, 1, 2}));
    Part turnedSpec = makePart(PartShape::Block, {20, 0, 0}, {2, 1, 2}, false);
    turnedSpec.rotation = {0, 30, 0};
    Part& turned = add(turnedSpec);
    Part& taller = add(makePart(PartShape::Block, {30, 0, 0}, {2, 2, 2}));
    Part& ball = add(makePart(PartShape::Ball, {40, 0, 0}, {2, 1, 2}));
    Part& wedge = add(makePart(PartShape::Wedge, {50, 0, 0}, {2, 1, 2}));
    Part& sameWedge = add(makePart(PartShape::Wedge, {60, 0, 0}, {2, 1, 2}));
    // The rotated, unanchored block shares the plain blocks' shape, so neither rotation nor
    // anchoring enters the sharing key. Kind and size do.
    EXPECT_EQ(physics.shapeOf(&a), physics.shapeOf(&b));
    EXPECT_EQ(physics.shapeOf(&a), physics.shapeOf(&turned));
    EXPECT_EQ(physics.shapeOf(&wedge), physics.shapeOf(&sameWedge));
    for (const Part* other : {&taller, &ball, &wedge})
        EXPECT_NE(physics.shapeOf(&a), physics.shapeOf(other));
    // Four distinct shapes exist: the 2x1x2 block, the 2x2x2 block, the ball and the wedge.
    EXPECT_EQ(physics.shapeCount(), 4);

    // A script widens `a`: it takes a shape of its new size, and the parts
    // that shared its old one keep their collision as it was.
    a.size = {6, 1, 6};
    physics.removePart(&a);
    physics.addPart(&a);
    // The widened part gets a new 6x1x6 shape. The old shape stays unscaled for b and turned,
    // which brings the count to 5.
    EXPECT_NE(physics.shapeOf(&a), physics.shapeOf(&b));
    EXPECT_EQ(physics.shapeOf(&b), physics.shapeOf(&turned));
    EXPECT_EQ(physics.shapeOf(&b)->getLocalScaling(), btVector3(1, 1, 1));
    EXPECT_EQ(physics.shapeCount(), 5);
    RaycastHit hit;
    // x = 2.5 lies inside a's new half-width of 3.
    ASSERT_TRUE(physics.raycast({2.5f, 5, 0}, {2.5f, -5, 0}, hit));
    EXPECT_EQ(hit.part, &a);
    ASSERT_TRUE(physics.raycast({10.9f, 5, 0}, {10.9f, -5, 0}, hit));
    EXPECT_EQ(hit.part, &b);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    // x = 12.5 is beyond b's half-width of 1 around x = 10, so b's shape was not widened along
    // with a's.
    EXPECT_FALSE(physics.raycast({12.5f, 5, 0}, {12.5f, -5, 0}, hit));

    // A shape lives as long as one body uses it.
    physics.removePart(&b);
    // The turned part still uses the shared block shape, so removing b frees nothing. Removing
    // turned then frees it, leaving 4.
    EXPECT_EQ(physics.shapeCount(), 5);
    physics.removePart(&turned);
    EXPECT_EQ(physics.shapeCount(), 4);
    physics.clear();
    EXPECT_EQ(physics.shapeCount(), 0);
    EXPECT_EQ(physics.bodyCount(), 0);

    // The cleared world starts afresh from the same numbers.
    Part& again = add(makePart(PartShape::Block, {0, 0, 0}, {2, 1, 2}));
    ASSERT_NE(physics.bodyOf(&again), nullptr);
    EXPECT_EQ(physics.shapeCount(), 1);
    // A fresh 2x1x2 block again has a half-width of 1, so x = 0.9 hits it.
    ASSERT_TRUE(physics.raycast({0.9f, 5, 0}, {0.9f, -5, 0}, hit));
    EXPECT_EQ(hit.part, &again);
}

TEST_F(PhysicsWorldTest, StepWritesBackMovingPartsOnly)
{
    Part& anchored = add(makePart(PartShape::Block, {0, 3, 0}));
    Part& falling = add(makePart(PartShape::Block, {5, 20, 0}, glm::vec3(1), false));
    // One step of the whole frame time, however long the frame was.
    physics.step(0.5f);
    // An anchored part's position is never written back, and gravity only acts along y, so the
    // falling part's x stays at 5.
    EXPECT_EQ(anchored.position, glm::vec3(0, 3, 0));
    EXPECT_NEAR(falling.velocity.y, -9.81f, 1e-3f);
    // The drop of 4.905 is the written-back speed of 9.81 times the 0.5 s step.
    EXPECT_NEAR(falling.position.y, 20.0f - 4.905f, 1e-3f);
    EXPECT_EQ(falling.position.x, 5.0f);

    // Kinematic bodies are the client's to place: no write-back either.
    physics.setBodyType(physics.bodyOf(&falling), BodyType::Kinematic);
    falling.position = {1, 1, 1};
    physics.step(0.5f);
    EXPECT_EQ(falling.position, glm::vec3(1, 1, 1));
}

TEST_F(PhysicsWorldTest, RotationsSurviveTheTripThroughABody)
{
    const glm::vec3 cases[] = {{10, 90, 20}, {0, 120, 0}, {30, -60, 45}, {-170, 5, 95}};
    for (const glm::vec3& degrees : cases) {
        Part part = makePart(PartShape::Block, {0, 0, 0}, glm::vec3(1), false);
        part.rotation = degrees;
        Part& added = add(part);
        // A tiny step makes the body write its orientation back into the part's Euler angles.
        physics.step(1e-4f);
        // The rotations are compared as quaternions, since different Euler triples can name one
        // rotation.
        EXPECT_LT(rotationDistance(rotationFromEulerDegrees(added.rotation), rotationFromEulerDegrees(degrees)), 1e-6f)
            << degrees.x << "," << degrees.y << "," << degrees.z;
        physics.removePart(&added);
    }
}

TEST_F(PhysicsWorldTest, EveryDynamicBodyHasUnitMassAndInertia)
{
    Part& ball = add(makePart(PartShape::Ball, {0, 10, 0}, {4, 4, 4}, false));
    // The slab starts anchored and is made dynamic through syncPart, so both routes to a dynamic
    // body are checked for unit mass.
    Part& slab = add(makePart(PartShape::Block, {0, 20, 0}, {10, 1, 10}, true));
    slab.anchored = false;
    physics.syncPart(&slab);
    for (const Part* part : {&ball, &slab}) {
        EXPECT_FLOAT_EQ(physics.bodyOf(part)->getInvMass(), 1.0f);
        EXPECT_EQ(physics.bodyOf(part)->getLocalInertia(), btVector3(1, 1, 1));
    }
}

TEST_F(PhysicsWorldTest, SyncPartFollowsAnchoringAndCollisionFlag)
{
    add(floorPart());
    Part& part = add(makePart(PartShape::Block, {0, 3, 0}));
    part.anchored = false;
    physics.syncPart(&part);
    EXPECT_EQ(bodyType(physics.bodyOf(&part)), BodyType::Dynamic);
    run(1.0f);
    EXPECT_NEAR(part.position.y, 0.5f, 0.05f);

    part.anchored = true;
    part.position = {0, 6, 0};
    // Re-anchoring moves the body to the part's new position and zeroes its velocity. The ray then
    // finds the top face at 6 + 0.5 = 6.5.
    physics.syncPart(&part);
    EXPECT_EQ(bodyType(physics.bodyOf(&part)), BodyType::Static);
    EXPECT_EQ(linearVelocity(physics.bodyOf(&part)), glm::vec3(0));
    EXPECT_EQ(bodyPosition(physics.bodyOf(&part)), glm::vec3(0, 6, 0));
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, 0.5f, 0}, hit));
    EXPECT_NEAR(hit.point.y, 6.5f, 1e-3f);

    // Landed on the floor, then told to pass through it.
    part.anchored = false;
    physics.syncPart(&part);
    run(1.0f);
    EXPECT_NEAR(part.position.y, 0.5f, 0.05f);
    part.canCollide = false;
    // Turning collision off on a resting body lets it drop through the floor it was lying on.
    physics.syncPart(&part);
    run(1.0f);
    EXPECT_LT(part.position.y, -2.0f);
}

TEST_F(PhysicsWorldTest, FrictionCombinesAsTheRootOfTheProduct)
{
    add(floorPart());
    struct Case {
        float friction, speedAfterHalfASecond;
    };
    // Against the floor's 0.5: sqrt(0.125 * 0.5) = 0.25 slows by 0.25 g.
    const Case cases[] = {{0.125f, 10.0f - 0.25f * 19.62f * 0.5f}, {0.0f, 10.0f}};
    for (const Case& c : cases) {
        Part& box = add(makePart(PartShape::Block, {0, 0.5f, 0}, glm::vec3(1), false));
        setFriction(physics.bodyOf(&box), c.friction);
        // The box is first given time to settle, so it slides on the floor instead of landing
        // while moving.
        run(0.2f); // settle onto the floor
        setLinearVelocity(physics.bodyOf(&box), {10, 0, 0});
        run(0.5f);
        EXPECT_NEAR(box.velocity.x, c.speedAfterHalfASecond, 0.25f) << c.friction;
        physics.removePart(&box);
    }
}

TEST_F(PhysicsWorldTest, BouncinessCombinesAsTheLarger)
{
    Part& floor = add(floorPart());
    physics.bodyOf(&floor)->setRestitution(0.8f);
    Part& ball = add(makePart(PartShape::Ball, {0, 5, 0}, glm::vec3(1), false));
    float impactSpeed = 0.0f, reboundSpeed = 0.0f;
    // Over two seconds this records the fastest downward speed before impact and the fastest
    // upward speed after it.
    for (int frame = 0; frame < 120; ++frame) {
        physics.step(1.0f / 60.0f);
        impactSpeed = std::max(impactSpeed, -ball.velocity.y);
        reboundSpeed = std::max(reboundSpeed, ball.velocity.y);
    }
    // A product of the two (0.08) would barely lift the ball.
    EXPECT_GT(reboundSpeed, 0.6f * impactSpeed);
}

TEST_F(PhysicsWorldTest, MovingAKinematicBodyIsATeleport)
{
    add(floorPart());
    Part& platform = add(makePart(PartShape::Block, {0, 3, 0}, {4, 1, 4}, false));
    Part& rider = add(makePart(PartShape::Block, {0, 4, 0}, glm::vec3(1), false));
    physics.setBodyType(physics.bodyOf(&platform), BodyType::Kinematic);
    run(0.5f);
    float riderHeight = rider.position.y;

    // The platform jumps 10 units up in a single move.
    setBodyTransform(physics.bodyOf(&platform), {0, 13, 0}, glm::quat(1, 0, 0, 0));
    physics.step(1.0f / 60.0f);
    // The move gives the kinematic body no velocity, so nothing resting on it is pushed.
    EXPECT_EQ(linearVelocity(physics.bodyOf(&platform)), glm::vec3(0));
    // A platform that took 10 units in one frame as its speed would fling the
    // rider upwards.
    EXPECT_LT(rider.velocity.y, 1.0f);
    EXPECT_LE(rider.position.y, riderHeight + 0.1f);
}

TEST_F(PhysicsWorldTest, BodiesSleepAfterASecondAtRestAndWakeWhenMoved)
{
    add(floorPart());
    Part& box = add(makePart(PartShape::Block, {0, 0.5f, 0}, glm::vec3(1), false));
    // A slow slider is not at rest.
    Part& slider = add(makePart(PartShape::Block, {5, 0.5f, 0}, glm::vec3(1), false));
    setFriction(physics.bodyOf(&slider), 0.0f);
    setLinearVelocity(physics.bodyOf(&slider), {0.3f, 0, 0});
    // After 1.5 s the resting box is asleep. The slider, moving 0.3 units a second, has covered
    // 0.45 units to x = 5.45 and is still awake.
    run(1.5f);
    ASSERT_FALSE(physics.bodyOf(&box)->isActive());
    EXPECT_TRUE(physics.bodyOf(&slider)->isActive());
    EXPECT_NEAR(slider.position.x, 5.45f, 0.05f);

    // Setting a velocity wakes the sleeping box, and one frame at 5 units a second lifts it about
    // 0.08 units.
    setLinearVelocity(physics.bodyOf(&box), {0, 5, 0});
    physics.step(1.0f / 60.0f);
    EXPECT_GT(box.position.y, 0.55f);

    run(3.0f);
    ASSERT_FALSE(physics.bodyOf(&box)->isActive());
    // Moving a sleeping body wakes it too, so it falls from y = 5 within half a second.
    setBodyTransform(physics.bodyOf(&box), {0, 5, 0}, glm::quat(1, 0, 0, 0));
    run(0.5f);
    EXPECT_LT(box.position.y, 4.0f);
}
