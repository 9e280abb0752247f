#pragma once

#include <cstdint>
#include <deque>

class PhysicsWorld;
struct Part;

// The wire forms of the world messages, decoded into the values the world
// takes. The callers have checked the sizes named here.

// WORLD_STATE's records: `count` part records (134 bytes each, back to back).
void loadWorldStateRecords(const char* records, uint32_t count, std::deque<Part>& parts, PhysicsWorld& physics);
// PART_ADD (138 bytes: int32 network id, then a part record).
void applyPartAddPayload(const char* payload, std::deque<Part>& parts, PhysicsWorld& physics);
// WORLD_UPDATE: 28-byte entries back to back; a length that isn't a whole
// number of entries drops the message.
void applyWorldUpdatePayload(const char* payload, uint32_t length, std::deque<Part>& parts, PhysicsWorld& physics);
