#pragma once

#include <cstdint>
#include <deque>

class PhysicsWorld;
struct Part;

// WORLD_UPDATE: moves the server's loose parts and remembers each part's
// last transform for holdServerParts.
void applyWorldUpdate(const char* payload, uint32_t length, std::deque<Part>& parts, PhysicsWorld& physics);
