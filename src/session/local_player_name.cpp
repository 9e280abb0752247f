/*
 * Resolves display names from the server's player list and falls back to the signed-in web user
 * name when that list has none. listedPlayerName sends our own id through localPlayerName, so the
 * local player shows the same name everywhere.
 */
#include "session/local_player_name.h"

#include "platform/text_fields.h"
#include "session/session_state.h"
#include "web/web_state.h"

std::string localPlayerName()
{
    for (const PlayerListEntry& entry : sessionState.connection.playerList) {
        if (entry.playerId != sessionState.connection.localPlayerId)
            continue;
        std::string name = stringFromField(entry.name, sizeof(entry.name));
        // An entry for our id with an empty name is skipped, and the scan goes on to the next
        // entry.
        if (!name.empty())
            return name;
    }
    return stringFromField(webState.username, sizeof(webState.username));
}

std::string listedPlayerName(int playerId)
{
    if (playerId == sessionState.connection.localPlayerId)
        return localPlayerName();
    for (const PlayerListEntry& entry : sessionState.connection.playerList)
        if (entry.playerId == playerId)
            return stringFromField(entry.name, sizeof(entry.name));
    return "Player";
}
