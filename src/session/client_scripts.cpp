/*
 * Manages the lifetime of the client's script runtime in session state. createClientScripts fills
 * a callback table with the client's host functions, replaces any previous runtime and hands it
 * the player list. syncScriptPlayers keeps the runtime's players aligned with the session's list
 * after that. clientScriptsStep tells the frame whether the runtime may run.
 */
#include "session/client_scripts.h"

#include "audio/sound_manager.h"
#include "platform/text_fields.h"
#include "script/script_state.h"
#include "session/client_callbacks.h"
#include "session/key_bindings.h"
#include "session/session_state.h"
#include "world/server_parts.h"

#include <set>
#include <vector>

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
    sessionState.game.scriptRuntime.reset();
    sessionState.game.scriptRuntime = std::make_unique<ScriptRuntime>(parts, physics, callbacks, ScriptSide::Client,
                                                                      sessionState.connection.localPlayerId);
    // Players already in the session's list are handed over now; later joins and leaves reach the
    // runtime only through further calls to syncScriptPlayers.
    syncScriptPlayers();
}

void resetScriptRuntime()
{
    sessionState.game.scriptRuntime.reset();
}

bool clientScriptsStep()
{
    return sessionState.game.scriptRuntime && sessionState.localCharacter != nullptr;
}

void syncScriptPlayers()
{
    if (!sessionState.game.scriptRuntime)
        return;
    // Ids seen in the session's list, so that runtime players missing from it can be found
    // afterwards.
    std::set<int> listed;
    for (const PlayerListEntry& entry : sessionState.connection.playerList) {
        listed.insert(entry.playerId);
        // An id the runtime already knows is not passed again, even if its name or user id has
        // changed in the list.
        if (!sessionState.game.scriptRuntime->hasPlayer(entry.playerId))
            sessionState.game.scriptRuntime->playerAdded(entry.playerId, stringFromField(entry.name, sizeof(entry.name)),
                                       entry.userId);
    }
    // Removal happens in a second pass, after the runtime's id list has been read in full.
    std::vector<int> leaving;
    for (int playerId : sessionState.game.scriptRuntime->playerIds())
        if (!listed.count(playerId))
            leaving.push_back(playerId);
    for (int playerId : leaving)
        sessionState.game.scriptRuntime->playerRemoving(playerId);
}
