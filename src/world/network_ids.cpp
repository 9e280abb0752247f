#include "world/network_ids.h"

int worldPartCount = 0;
std::map<int, int> partIndexById;

int partIndexFromNetworkId(int id)
{
    if (id < 0)
        return -1;
    if (id < worldPartCount)
        return id;
    auto found = partIndexById.find(id);
    return found == partIndexById.end() ? -1 : found->second;
}

int networkIdFromPartIndex(int index)
{
    if (index >= 0 && index < worldPartCount)
        return index;
    // The map is ordered by id, so the first match is the smallest id.
    for (const auto& [id, mapped] : partIndexById) {
        if (mapped == index)
            return id;
    }
    return -1;
}
