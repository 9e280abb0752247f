/*
 * Defines the single WorldState and starts one world's replicated values over.
 */
#include "world/world_state.h"

WorldState worldState;

void resetReplicatedWorld(int partCount)
{
    worldState.world.replicated = ReplicatedWorld {.worldPartCount = partCount};
}
