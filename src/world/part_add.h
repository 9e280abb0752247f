#pragma once

#include <deque>

class PhysicsWorld;
struct Part;

// PART_ADD: replaces the part the network id names in place, or appends a
// new one and maps the id to it.
void applyPartUpdate(int id, const Part& decoded, std::deque<Part>& parts, PhysicsWorld& physics);
