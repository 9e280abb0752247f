#pragma once

#include <deque>

class PhysicsWorld;
struct Part;

// PART_ADD (138 bytes: int32 network id, then a part record): replaces the
// part the id names in place, or appends a new one and maps the id to it.
void applyPartUpdate(const char* payload, std::deque<Part>& parts, PhysicsWorld& physics);
