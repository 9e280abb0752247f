#include "script/script_runtime.h"
#include "session/session_reset.h"

#include "session/game_connection.h"
#include "session/player_card.h"
#include "session/session_state.h"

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
