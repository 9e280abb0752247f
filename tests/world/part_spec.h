#pragma once

#include "world/server_parts.h"
#include "world/part.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>

// A part as the server describes it, field by field as a part record carries
// it; the session's tests write the same specs as wire records.
struct RecordSpec {
    std::string name = "Part";
    PartShape shape = PartShape::Block;
    int32_t parentId = -1;
    uint8_t flags = 0; // bit 0 folder, 1 face, 2 spawn location, 3 destroyed
    glm::vec3 position {0.0f};
    glm::vec3 size {1.0f};
    glm::vec3 rotation {0.0f};
    bool anchored = true;
    bool canCollide = true;
};

struct UpdateSpec {
    int32_t id;
    glm::vec3 position;
    glm::vec3 rotation {0.0f};
};

// The part the world is given for a spec. The parent's network id is read
// against the id tables in force, as it is for a decoded record.
inline Part partFromSpec(const RecordSpec& r)
{
    Part part;
    part.shape = r.shape;
    part.name = r.name;
    part.parent = partIndexFromNetworkId(r.parentId);
    part.isFolder = r.flags & 0x01;
    part.hasFace = r.flags & 0x02;
    part.isSpawnLocation = r.flags & 0x04;
    part.destroyed = r.flags & 0x08;
    part.position = r.position;
    part.size = r.size;
    part.color = glm::vec3(0.5f);
    part.rotation = r.rotation;
    part.anchored = r.anchored;
    part.canCollide = r.canCollide;
    return part;
}
