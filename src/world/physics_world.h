#pragma once

#include "world/physics_body.h"
#include "world/shape_cache.h"

#include <glm/vec3.hpp>
#include <map>
#include <memory>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
struct Part;

struct RaycastHit {
    Part* part = nullptr;
    glm::vec3 point {0.0f};
    glm::vec3 normal {0.0f};
    float fraction = 0.0f; // along the segment, 0..1
};

// Which bodies a ray cast may hit: every one, or only those that collide
// with something (not non-colliding parts or other players' roots).
enum class RayTargets {
    Every,
    Colliding,
};

// Collide-with masks of a part's body. Every body is in category 1, so a mask
// of 0 lets the body pass through everything while ray casts still find it.
constexpr int kCollideWithAll = 0xFFFF;
constexpr int kCollideWithNothing = 0;

// The one physics world: every solid part of the world gets one rigid body,
// named by the part's address (the world's parts live in a deque that only
// grows at its end, so addresses stay put); parts of one kind and size share
// one collision shape. Main thread only.
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void init();

    // Gives the part a body, its size limited to kMaxBodySize; folders,
    // cylinders, parts that already have one and parts whose numbers make no
    // solid shape or lie out of range (physics_body.h) are left without.
    void addPart(Part* part);
    void removePart(Part* part);
    // Drops every body; the registered parts must still exist.
    void clear();

    // Nearest hit on the segment, skipping `ignore`. `out` is untouched
    // without a hit.
    bool raycast(const glm::vec3& from, const glm::vec3& to, RaycastHit& out, const Part* ignore = nullptr,
                 RayTargets targets = RayTargets::Every) const;

    // One variable step of dt seconds, then the moved parts take their
    // bodies' position, rotation and velocity.
    void step(float dt);

    // The part's body; null when it has none.
    btRigidBody* bodyOf(const Part* part) const;

    // Pushes a part's position, rotation, anchoring and collision flag into
    // its body (not its shape or size: those need remove and add).
    void syncPart(Part* part);

    // Body changes that involve the world around the body.
    void setBodyType(btRigidBody* body, BodyType type);
    void setCollideWithMask(btRigidBody* body, int mask);

    // Bodies in the library world, for checks.
    int bodyCount() const;
    const btCollisionShape* shapeOf(const Part* part) const;
    // Distinct collision shapes in use: parts of one kind and size share one.
    int shapeCount() const;

private:
    // A part's body and the shape it was made with, which the part's own
    // fields may no longer name.
    struct PartBody {
        std::unique_ptr<btRigidBody> body;
        ShapeCache::Key shape;
    };

    void dropEveryPair();
    // Takes the body out of the library world and frees it, then lets go of
    // its shape.
    void destroyBody(PartBody& entry);

    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    ShapeCache shapes;
    std::map<Part*, PartBody> bodies;
};
