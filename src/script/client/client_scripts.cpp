#include "script/client/client_scripts.h"

#include "audio/sound_manager.h"
#include "platform/text_fields.h"
#include "script/client/client_callbacks.h"
#include "script/client/key_bindings.h"
#include "script/script_state.h"
#include "session/client_state.h"
#include "world/server_parts.h"

#include <set>
#include <vector>

std::unique_ptr<ScriptRuntime> scriptRuntime;

void createClientScripts(std::deque<Part>& parts, PhysicsWorld& physics)
{
    // partChanged, kickPlayer, invokeReply, objectsChanged, toolChanged and
    // dataStoreRequest stay empty: the client has no use for them.
    ScriptCallbacks callbacks;
    callbacks.humanoidChanged = applyHumanoidState;
    callbacks.moveCharacter = teleportLocalCharacter;
    callbacks.chatLine = scriptChatLine;
    callbacks.output = appendScriptOutput;
    callbacks.fireRemote = sendRemoteEvent;
    callbacks.invokeServer = sendInvokeRequest;
    callbacks.playSound = playScriptSound;
    callbacks.stopSound = stopSound;
    callbacks.isKeyDown = isScriptKeyDown;
    callbacks.toNetworkId = networkIdFromPartIndex;
    callbacks.fromNetworkId = partIndexFromNetworkId;
    // The old runtime must be gone before the new one zeroes the shared heap
    // counter, or the old one's frees would wrap it.
    scriptRuntime.reset();
    scriptRuntime = std::make_unique<ScriptRuntime>(parts, physics, callbacks, ScriptSide::Client, localPlayerId);
    syncScriptPlayers();
}

void resetScriptRuntime()
{
    scriptRuntime.reset();
}

void syncScriptPlayers()
{
    if (!scriptRuntime)
        return;
    std::set<int> listed;
    for (const PlayerListEntry& entry : playerList) {
        listed.insert(entry.playerId);
        if (!scriptRuntime->hasPlayer(entry.playerId))
            scriptRuntime->playerAdded(entry.playerId, stringFromField(entry.name, sizeof(entry.name)),
                                       entry.userId);
    }
    std::vector<int> leaving;
    for (int playerId : scriptRuntime->playerIds())
        if (!listed.count(playerId))
            leaving.push_back(playerId);
    for (int playerId : leaving)
        scriptRuntime->playerRemoving(playerId);
}
