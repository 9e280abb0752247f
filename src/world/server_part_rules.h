#pragma once

#include <deque>
#include <glm/vec3.hpp>

class PhysicsWorld;
struct Part;

// The server simulates the world's loose parts; the client only simulates
// its own character. Character root parts (children of a "Player" folder)
// are moved by their characters, never by server updates.
bool parentIsNamedPlayer(const std::deque<Part>& parts, const Part& part);

// A part that the server moves: an unanchored part with a body outside any
// character.
bool followsServer(const std::deque<Part>& parts, const Part& part);

// Puts the part where the server says, as a kinematic body at rest.
void moveToServerTransform(Part& part, PhysicsWorld& physics, const glm::vec3& position, const glm::vec3& rotation);
