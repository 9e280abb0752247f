#pragma once

#include <map>

// The server names parts by network id. Ids below the count of the last full
// world state are part indices; parts added later are mapped explicitly.
extern int worldPartCount;
extern std::map<int, int> partIndexById;

int partIndexFromNetworkId(int id);
int networkIdFromPartIndex(int index);
