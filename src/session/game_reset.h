#pragma once

// Drops what belongs to one game only: the script runtime, statistics,
// teams, tool slots, held tools and every sound. A new world and a lost
// connection both start from here.
void clearPerGameState();
