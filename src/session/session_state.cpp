/*
 * Holds the single process-wide SessionState and the small queries and teardown steps built on it:
 * whether the game link is usable, which full-screen card to show, and clearing per-game state and
 * characters.
 */
#include "session/session_state.h"

#include "audio/sound_manager.h"
#include "platform/log_lines.h"
#include "script/script_runtime.h"
#include "world/character.h"

SessionState sessionState;

bool gameConnectionUp()
{
    return sessionState.connection.connected && sessionState.connection.gameSocket != kInvalidSocket;
}

GameCard gameCardShown()
{
    if (sessionState.appState != AppState::InGame)
        return GameCard::None;
    // Checked before the character, so a lost connection shows its card even when no character was
    // ever made.
    if (!sessionState.disconnectMessage.empty())
        return GameCard::Disconnected;
    if (sessionState.localCharacter == nullptr)
        return GameCard::Loading;
    return GameCard::None;
}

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
    // Null entries are skipped above but still removed here, so the map always ends empty.
    sessionState.remoteCharacters.clear();
}
