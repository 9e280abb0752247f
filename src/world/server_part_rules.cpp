/*
 * Decides which parts the server's transforms move, and parks such a part's body where the server
 * says, kinematic and at rest.
 */
#include "world/server_part_rules.h"

#include "world/euler_angles.h"
#include "world/part.h"
#include "world/physics_world.h"

bool parentIsNamedPlayer(const std::deque<Part>& parts, const Part& part)
{
    return part.parent >= 0 && part.parent < int(parts.size()) && parts[part.parent].name == "Player";
}

bool followsServer(const std::deque<Part>& parts, const Part& part)
{
    return part.body && !part.anchored && !parentIsNamedPlayer(parts, part);
}

void moveToServerTransform(Part& part, PhysicsWorld& physics, const glm::vec3& position, const glm::vec3& rotation)
{
    // The body is made kinematic so the next physics step doesn't move it by itself, and its
    // velocities are zeroed so it stays at the given transform.
    physics.setBodyType(part.body, BodyType::Kinematic);
    setBodyTransform(part.body, position, rotationFromEulerDegrees(rotation));
    setLinearVelocity(part.body, glm::vec3(0.0f));
    setAngularVelocity(part.body, glm::vec3(0.0f));
    part.position = position;
    part.rotation = rotation;
}
