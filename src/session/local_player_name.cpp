#include "session/local_player_name.h"

#include "platform/text_fields.h"
#include "session/client_state.h"
#include "web/web_state.h"

std::string localPlayerName()
{
    for (const PlayerListEntry& entry : playerList) {
        if (entry.playerId != localPlayerId)
            continue;
        std::string name = stringFromField(entry.name, sizeof(entry.name));
        if (!name.empty())
            return name;
    }
    return stringFromField(webState.username, sizeof(webState.username));
}

std::string listedPlayerName(int playerId)
{
    if (playerId == localPlayerId)
        return localPlayerName();
    for (const PlayerListEntry& entry : playerList)
        if (entry.playerId == playerId)
            return stringFromField(entry.name, sizeof(entry.name));
    return "Player";
}
