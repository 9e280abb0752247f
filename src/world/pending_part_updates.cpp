/*
 * Defines the shared map of held server transforms, keyed by part index.
 */
#include "world/pending_part_updates.h"

std::map<int, PendingPartUpdate> pendingPartUpdates;
