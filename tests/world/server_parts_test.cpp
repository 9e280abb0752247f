#include "world/server_parts.h"
#include "world/world_state.h"

#include <gtest/gtest.h>

TEST(NetworkIds, FullStateIdsAreIndicesAndLaterPartsAreMapped)
{
    resetReplicatedWorld(5);
    worldState.replicated.partIndexById = {{900, 7}, {20, 6}, {905, 7}};
    const std::pair<int, int> toIndex[] = {{-3, -1}, {0, 0}, {4, 4}, {5, -1}, {20, 6}, {900, 7}, {901, -1}};
    for (auto [id, index] : toIndex)
        EXPECT_EQ(partIndexFromNetworkId(id), index) << id;
    // The smallest id mapped to an index wins; unmapped indices have none.
    const std::pair<int, int> toId[] = {{0, 0}, {4, 4}, {6, 20}, {7, 900}, {8, -1}, {-1, -1}};
    for (auto [index, id] : toId)
        EXPECT_EQ(networkIdFromPartIndex(index), id) << index;
    resetReplicatedWorld();
}
