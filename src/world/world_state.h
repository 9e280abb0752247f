#pragma once

#include <cstdint>
#include <deque>

class PhysicsWorld;
struct Part;

// The world side of WORLD_STATE: drops every body and part, then builds the
// world from `count` part records (134 bytes each, back to back) and resets
// the network id tables. The caller has checked the payload's size.
void loadWorldState(const char* records, uint32_t count, std::deque<Part>& parts, PhysicsWorld& physics);
