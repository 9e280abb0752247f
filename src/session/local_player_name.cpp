#include "session/local_player_name.h"

#include "session/client_state.h"
#include "session/text_fields.h"
#include "web/session_values.h"

std::string localPlayerName()
{
    for (const PlayerListEntry& entry : playerList) {
        if (entry.playerId != localPlayerId)
            continue;
        std::string name = stringFromField(entry.name, sizeof(entry.name));
        if (!name.empty())
            return name;
    }
    return stringFromField(username, sizeof(username));
}
