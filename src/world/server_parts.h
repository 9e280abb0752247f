#pragma once

#include <cstdint>
#include <deque>
#include <functional>

class PhysicsWorld;
struct Part;

// Gives part `index` of a full world state. Called after the network id
// tables are reset for the new world, since a part's parent id is read
// against them.
using WorldStatePart = std::function<Part(uint32_t index)>;

// The world side of WORLD_STATE: drops every body and part, resets the
// network id tables for a world of `count` parts, then builds the world from
// partAt(0) .. partAt(count - 1).
void loadWorldState(uint32_t count, const WorldStatePart& partAt, std::deque<Part>& parts, PhysicsWorld& physics);
