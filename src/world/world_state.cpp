#include "world/world_state.h"

WorldState worldState;

void resetReplicatedWorld(int partCount)
{
    worldState.replicated = ReplicatedWorld {.worldPartCount = partCount};
}
