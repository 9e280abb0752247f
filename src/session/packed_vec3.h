#pragma once

#include <cstring>
#include <glm/vec3.hpp>

// The float triples of packed protocol records may sit at any address, so
// they are copied out byte-wise, never read through a float pointer.
inline glm::vec3 vec3FromPacked(const void* values)
{
    glm::vec3 vector;
    std::memcpy(&vector, values, sizeof(vector));
    return vector;
}
