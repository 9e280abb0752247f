// The server's queue: holding what it sends in order, and running it.
//
// [SECTION] The queue
// [SECTION] Running it
#include "script/server_queue.h"

#include "script/data_store.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_refs.h"
#include "script/signal_ids.h"
#include "script/value_codec.h"

#include <lua.h>

#include <algorithm>
#include <utility>

//-----------------------------------------------------------------------------
// [SECTION] The queue
//-----------------------------------------------------------------------------

namespace {

// A message's share of what the queue's storage holds beside the records
// themselves: the deque's blocks are rarely full, and their map.
constexpr uint64_t kServerWorkSlackBytes = kHostAllocationOverhead;

} // namespace

ServerWork ServerWork::script(const ScriptRecord& record)
{
    ServerWork work;
    work.kind = ServerWorkKind::Script;
    work.name = record.name;
    work.data = record.source;
    work.id = record.partIndex;
    work.flag = record.isLocal;
    return work;
}

ServerWork ServerWork::remoteEvent(const std::string& name, const std::string& payload, int sender)
{
    ServerWork work;
    work.kind = ServerWorkKind::RemoteEvent;
    work.name = name;
    work.data = payload;
    work.id = sender;
    return work;
}

ServerWork ServerWork::playerAdded(int playerId, const std::string& name, int userId)
{
    ServerWork work;
    work.kind = ServerWorkKind::PlayerAdded;
    work.name = name;
    work.id = playerId;
    work.userId = userId;
    return work;
}

ServerWork ServerWork::playerRemoving(int playerId)
{
    ServerWork work;
    work.kind = ServerWorkKind::PlayerRemoving;
    work.id = playerId;
    return work;
}

ServerWork ServerWork::invokeReply(unsigned requestId, bool ok, const std::string& payloadOrError)
{
    ServerWork work;
    work.kind = ServerWorkKind::InvokeReply;
    work.data = payloadOrError;
    work.requestId = requestId;
    work.flag = ok;
    return work;
}

ServerWork ServerWork::dataStoreAnswer(unsigned requestId, const DataStoreResult& result)
{
    ServerWork work;
    work.kind = ServerWorkKind::DataStoreAnswer;
    work.data = result.data;
    work.requestId = requestId;
    work.flag = result.ok;
    return work;
}

uint64_t serverWorkBytes(const ServerWork& work)
{
    return sizeof(ServerWork) + kServerWorkSlackBytes + heapTextBytes(work.name) + heapTextBytes(work.data);
}

void ServerQueue::push(ServerWork work)
{
    work.countedBytes = serverWorkBytes(work);
    bytes_ += work.countedBytes;
    work_.push_back(std::move(work));
}

void ServerQueue::pop()
{
    bytes_ -= work_.front().countedBytes;
    work_.pop_front();
}

//-----------------------------------------------------------------------------
// [SECTION] Running it
//-----------------------------------------------------------------------------

void RuntimeCore::acceptServerWork(ServerWork work)
{
    serverQueue.push(std::move(work));
    // Sent between two steps, it runs within the host's time as the game's
    // own events do, after what waits already; what that time leaves waits
    // for the steps. Sent while a script or a step runs, it waits too.
    if (!hostWorkTimed() || hostTimeUsed())
        return;
    HostWorkTiming timing(*this);
    runServerWork(true);
    reportRefused();
}

void RuntimeCore::runServerWork(bool atLeastOne)
{
    for (bool first = atLeastOne; !serverQueue.empty() && (first || !stepBudgetUsed()); first = false) {
        // Cut short, it keeps its place at the front.
        if (!runServerWorkItem(serverQueue.front(), first))
            return;
        serverQueue.pop();
    }
}

bool RuntimeCore::runServerWorkItem(ServerWork& work, bool startFirst)
{
    switch (work.kind) {
    case ServerWorkKind::Script:
        startScript({std::move(work.name), work.id, std::move(work.data), work.flag});
        return true;
    case ServerWorkKind::InvokeReply:
        deliverInvokeReply(work.requestId, work.flag, work.data);
        return true;
    case ServerWorkKind::DataStoreAnswer:
        deliverDataStoreAnswer(work.requestId, {work.flag, std::move(work.data)});
        return true;
    case ServerWorkKind::RemoteEvent: {
        if (!work.begun) {
            work.begun = true;
            const int remote = remoteForEvent(work.name, work.data);
            if (remote < 0)
                return true;
            work.walk = {isClient ? SignalId::OnClientEvent : SignalId::OnServerEvent, remote, 0, 0};
        }
        // Each handler decodes afresh, so each gets its own copies of
        // tables. The values stay in the queue until the last has started.
        const std::string& payload = work.data;
        const int sender = work.id;
        return walkFire(
            work.walk,
            [this, &payload, sender](lua_State* L) {
                int count = 0;
                if (!isClient) {
                    pushRef(L, script::Player, sender, 0);
                    count = 1;
                }
                return count + std::max(readValues(L, payload, this), 0);
            },
            startFirst);
    }
    case ServerWorkKind::PlayerAdded:
    case ServerWorkKind::PlayerRemoving: {
        const bool adding = work.kind == ServerWorkKind::PlayerAdded;
        const int playerId = work.id;
        if (!work.begun) {
            work.begun = true;
            if (adding)
                enterPlayer(playerId, work.name, work.userId);
            else if (!players.contains(playerId))
                return true;
            work.walk = {adding ? SignalId::PlayerAdded : SignalId::PlayerRemoving, 0, 0, 0};
        }
        // PlayerRemoving's handlers, those a step's time leaves for later
        // too, still see the player: it goes once the last has started.
        const bool finished = walkFire(
            work.walk,
            [playerId](lua_State* L) {
                pushRef(L, script::Player, playerId, 0);
                return 1;
            },
            startFirst);
        if (finished && !adding)
            removePlayer(playerId);
        return finished;
    }
    }
    return true;
}
