/*
 * Resets everything one game leaves behind: the script runtime, the per-player containers and the
 * tool slots are emptied, and every playing sound is stopped.
 */
#include "session/game_reset.h"

#include "audio/sound_manager.h"
#include "script/client/client_scripts.h"
#include "session/client_state.h"

void clearPerGameState()
{
    scriptRuntime.reset();
    playerStats.clear();
    toolSlots.clear();
    heldTools.clear();
    teamsByPlayer.clear();
    stopAllSounds();
}
