#include "world/spawn_point.h"

#include "platform/finite.h"
#include "world/part.h"

glm::vec3 spawnPoint(const std::deque<Part>& parts)
{
    for (const Part& part : parts) {
        if (!part.isSpawnLocation)
            continue;
        // A spawn location with a broken position can't place anyone; the
        // next one can.
        glm::vec3 spawn = part.position + glm::vec3(0.0f, 5.0f, 0.0f);
        if (isFinite(spawn))
            return spawn;
    }
    return {0.0f, 10.0f, 0.0f};
}
