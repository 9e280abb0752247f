#include "world/physics_world.h"

#include "world/bullet_math.h"
#include "world/angles.h"
#include "platform/finite.h"
#include "world/part.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCategory = 0x0001;
constexpr float kGravity = -19.62f;
constexpr float kFriction = 0.5f;
constexpr float kBounciness = 0.1f;
// Bodies go to sleep after a second below these speeds.
constexpr float kSleepLinearSpeed = 0.02f;
constexpr float kSleepAngularSpeed = 3.0f * 3.14159265f / 180.0f;
constexpr float kTimeBeforeSleep = 1.0f;
constexpr int kSolverIterations = 10;

// Mass properties are never computed from shapes: every dynamic body weighs 1
// and turns like a unit sphere, whatever its size.
constexpr float kDynamicMass = 1.0f;
const btVector3 kDynamicInertia(1.0f, 1.0f, 1.0f);

btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    return std::sqrt(a->getFriction() * b->getFriction());
}

btScalar combinedBounciness(const btCollisionObject* a, const btCollisionObject* b)
{
    return std::max(a->getRestitution(), b->getRestitution());
}

// Pairs are made only when each body's category is in the other's mask, and
// never between two bodies that the simulation doesn't move.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override
    {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        auto* first = static_cast<const btCollisionObject*>(a->m_clientObject);
        auto* second = static_cast<const btCollisionObject*>(b->m_clientObject);
        return !(first->isStaticOrKinematicObject() && second->isStaticOrKinematicObject());
    }
};
PairFilter pairFilter;

// Ray casts test only the body's category against the ray's mask, so bodies
// that collide with nothing are still hit unless the caller asks otherwise.
struct RaycastCallback : btCollisionWorld::ClosestRayResultCallback {
    RaycastCallback(const btVector3& from, const btVector3& to, const Part* ignore, RayTargets targets)
        : ClosestRayResultCallback(from, to), ignore(ignore), targets(targets)
    {
        m_collisionFilterMask = kCollideWithAll;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask))
            return false;
        if (targets == RayTargets::Colliding && proxy->m_collisionFilterMask == kCollideWithNothing)
            return false;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object->getUserPointer() != ignore;
    }

    const Part* ignore;
    RayTargets targets;
};

// A record from the server or a script can carry any numbers; only a part
// with a finite placement within the simulation's range and a positive
// finite size gets a solid shape (of at most kMaxBodySize).
bool hasSolidGeometry(const Part& part)
{
    return withinBodyRange(part.position) && isFinite(part.rotation) && isFinite(part.size) && part.size.x > 0.0f
        && part.size.y > 0.0f && part.size.z > 0.0f;
}

btTransform transformOf(const Part& part)
{
    return btTransform(toBullet(rotationFromEulerDegrees(part.rotation)), toBullet(part.position));
}

}

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld()
{
    // The parts may already be gone at shutdown: only the bodies are touched.
    dropEveryPair();
    for (auto& [part, entry] : bodies)
        destroyBody(entry);
}

void PhysicsWorld::init()
{
    if (world)
        return;
    gCalculateCombinedFrictionCallback = combinedFriction;
    gCalculateCombinedRestitutionCallback = combinedBounciness;
    gDeactivationTime = kTimeBeforeSleep;

    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
    world->setGravity(btVector3(0.0f, kGravity, 0.0f));
    world->getSolverInfo().m_numIterations = kSolverIterations;
    world->getPairCache()->setOverlapFilterCallback(&pairFilter);
}

void PhysicsWorld::addPart(Part* part)
{
    if (!world || !part || part->isFolder || !hasSolidGeometry(*part))
        return;
    auto at = bodies.lower_bound(part);
    if (at != bodies.end() && at->first == part)
        return;
    ShapeCache::Key key {part->shape, bodySize(part->size)};
    btCollisionShape* shape = shapes.acquire(key);
    if (!shape)
        return;

    bool dynamic = !part->anchored;
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? kDynamicMass : 0.0f, nullptr, shape,
        dynamic ? kDynamicInertia : btVector3(0, 0, 0));
    info.m_startWorldTransform = transformOf(*part);
    info.m_friction = kFriction;
    info.m_restitution = kBounciness;
    info.m_linearSleepingThreshold = kSleepLinearSpeed;
    info.m_angularSleepingThreshold = kSleepAngularSpeed;
    auto body = std::make_unique<btRigidBody>(info);
    body->setUserPointer(part);
    world->addRigidBody(body.get(), kCategory, part->canCollide ? kCollideWithAll : kCollideWithNothing);

    bodies.emplace_hint(at, part, PartBody {std::move(body), key});
}

void PhysicsWorld::destroyBody(PartBody& entry)
{
    world->removeRigidBody(entry.body.get());
    entry.body.reset();
    shapes.release(entry.shape);
}

void PhysicsWorld::dropEveryPair()
{
    // Removing a body searches the whole pair cache for its pairs, so
    // removing every body one by one costs bodies x pairs. Every body in the
    // library world is one of ours and all of them are going: drop the pairs
    // in one pass first.
    struct EveryPair : btOverlapCallback {
        bool processOverlap(btBroadphasePair&) override { return true; }
    } everyPair;
    if (world)
        world->getPairCache()->processAllOverlappingPairs(&everyPair, dispatcher.get());
}

void PhysicsWorld::removePart(Part* part)
{
    auto found = bodies.find(part);
    if (found == bodies.end())
        return;
    destroyBody(found->second);
    bodies.erase(found);
}

btRigidBody* PhysicsWorld::bodyOf(const Part* part) const
{
    auto found = bodies.find(const_cast<Part*>(part));
    return found == bodies.end() ? nullptr : found->second.body.get();
}

void PhysicsWorld::clear()
{
    dropEveryPair();
    for (auto& [part, entry] : bodies)
        destroyBody(entry);
    bodies.clear();
    shapes.clear();
}

bool PhysicsWorld::raycast(const glm::vec3& from, const glm::vec3& to, RaycastHit& out, const Part* ignore,
                           RayTargets targets) const
{
    if (!world || !isFinite(from) || !isFinite(to))
        return false;
    RaycastCallback callback(toBullet(from), toBullet(to), ignore, targets);
    world->rayTest(toBullet(from), toBullet(to), callback);
    if (!callback.hasHit())
        return false;
    out.part = static_cast<Part*>(callback.m_collisionObject->getUserPointer());
    out.point = fromBullet(callback.m_hitPointWorld);
    glm::vec3 normal = fromBullet(callback.m_hitNormalWorld);
    out.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : normal;
    out.fraction = callback.m_closestHitFraction;
    return true;
}

void PhysicsWorld::step(float dt)
{
    if (!world)
        return;
    // One step of exactly dt: no fixed sub-steps, no interpolation.
    if (std::isfinite(dt) && dt > 0.0f)
        world->stepSimulation(dt, 0);
    for (auto& [part, entry] : bodies) {
        btRigidBody* body = entry.body.get();
        if (part->anchored || bodyType(body) == BodyType::Kinematic)
            continue;
        part->position = bodyPosition(body);
        part->rotation = eulerDegreesFromRotation(bodyOrientation(body));
        part->velocity = linearVelocity(body);
    }
}

void PhysicsWorld::syncPart(Part* part)
{
    auto found = bodies.find(part);
    if (found == bodies.end())
        return;
    btRigidBody* body = found->second.body.get();
    if (bodyType(body) == BodyType::Kinematic)
        return;
    setBodyTransform(body, part->position, rotationFromEulerDegrees(part->rotation));
    if (part->anchored)
        setBodyType(body, BodyType::Static);
    else
        setBodyType(body, BodyType::Dynamic);
    setCollideWithMask(body, part->canCollide ? kCollideWithAll : kCollideWithNothing);
}

void PhysicsWorld::setBodyType(btRigidBody* body, BodyType type)
{
    if (!world || !body || bodyType(body) == type)
        return;
    btBroadphaseProxy* proxy = body->getBroadphaseHandle();
    int group = proxy ? proxy->m_collisionFilterGroup : kCategory;
    int mask = proxy ? proxy->m_collisionFilterMask : kCollideWithAll;

    // The library sorts bodies into static and moving ones when they are
    // added, so a body changes kind by leaving the world and coming back.
    world->removeRigidBody(body);
    int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (type == BodyType::Dynamic) {
        body->setMassProps(kDynamicMass, kDynamicInertia);
    } else {
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        flags |= type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    body->setCollisionFlags(flags);
    if (type == BodyType::Static) {
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    }
    body->updateInertiaTensor();
    body->clearForces();
    body->setInterpolationWorldTransform(body->getWorldTransform());
    world->addRigidBody(body, group, mask);
    wakeBody(body);
}

void PhysicsWorld::setCollideWithMask(btRigidBody* body, int mask)
{
    if (!world || !body)
        return;
    btBroadphaseProxy* proxy = body->getBroadphaseHandle();
    if (!proxy || proxy->m_collisionFilterMask == mask)
        return;
    proxy->m_collisionFilterMask = mask;
    // Pairs already made under the old mask go only with a fresh proxy.
    world->refreshBroadphaseProxy(body);
}

int PhysicsWorld::bodyCount() const { return world ? world->getNumCollisionObjects() : 0; }

const btCollisionShape* PhysicsWorld::shapeOf(const Part* part) const
{
    auto found = bodies.find(const_cast<Part*>(part));
    return found == bodies.end() ? nullptr : found->second.body->getCollisionShape();
}

int PhysicsWorld::shapeCount() const { return shapes.shapeCount(); }
