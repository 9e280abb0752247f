#include "session/session_state.h"

#include "audio/sound_manager.h"
#include "platform/log_lines.h"
#include "script/script_runtime.h"
#include "session/game_connection.h"
#include "world/character.h"

SessionState sessionState;

void clearPerGameState()
{
    sessionState.game = GameState {};
    stopAllSounds();
}

void dropCharacters()
{
    if (sessionState.localCharacter != nullptr) {
        logLine("Deleting my character before physics reset");
        sessionState.localCharacter.reset();
    }
    for (auto& [id, character] : sessionState.remoteCharacters) {
        if (character == nullptr)
            continue;
        logLine("Deleting remote character ", id, " before physics reset");
        character.reset();
    }
    sessionState.remoteCharacters.clear();
}

void resetSessionState()
{
    closeGameConnection();
    clearPerGameState();
    dropCharacters();
    closePlayerCard();
    // Superseded website requests outlive a reset: destroying a running
    // request's future would wait for it. The next poll reaps them.
    std::vector<std::future<std::string>> parked = std::move(sessionState.parkedWebRequests);
    sessionState = SessionState {};
    sessionState.parkedWebRequests = std::move(parked);
}
