#pragma once

// What the server sends that reaches scripts (scripts, remote events,
// players joining and leaving, replies to InvokeServer) and the data
// store's answers, waiting to run in the order they came. Nothing of a
// message is done at its arrival: a remote is looked up, a player added, a
// reply handed over only once everything before it has run, so a message
// finds what the scripts sent before it made. A server runtime holds what
// its players send the same way.
#include "script/fire_walk.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct DataStoreResult;
struct ScriptRecord;

enum class ServerWorkKind { Script, RemoteEvent, PlayerAdded, PlayerRemoving, InvokeReply, DataStoreAnswer };

// One message. Its fields mean what its kind says; those it doesn't use
// stay empty.
struct ServerWork {
    ServerWorkKind kind = ServerWorkKind::Script;
    // The script's, the remote's or the joining player's name.
    std::string name;
    // The script's source, the event's encoded values, the reply's values
    // or error, the data store's answer.
    std::string data;
    // The part the script sits in, the event's sender (-1: the server), the
    // player joining or leaving.
    int id = -1;
    // The joining player's website user id.
    int userId = 0;
    // The call the reply answers, or the data store request.
    unsigned requestId = 0;
    // A LocalScript; a reply or answer that succeeded.
    bool flag = false;
    // Once its own part has run (the lookup, the player's entry), the fire
    // it started stands at `walk` until its last handler has started: a
    // step's time may cut it short, and the rest goes first next time.
    bool begun = false;
    FireWalk walk;
    // What it was counted as when it joined the queue.
    uint64_t countedBytes = 0;

    static ServerWork script(const ScriptRecord& record);
    static ServerWork remoteEvent(const std::string& name, const std::string& payload, int sender);
    static ServerWork playerAdded(int playerId, const std::string& name, int userId);
    static ServerWork playerRemoving(int playerId);
    static ServerWork invokeReply(unsigned requestId, bool ok, const std::string& payloadOrError);
    static ServerWork dataStoreAnswer(unsigned requestId, const DataStoreResult& result);
};

// What a message takes while it waits: its record, its share of the
// queue's blocks, and its texts. An empty one costs its record.
uint64_t serverWorkBytes(const ServerWork& work);

// The most the queue holds before the host stops taking the server's
// messages: well below the script heap's cap, so that it never holds more
// than a fraction of what the game's scripts may. It is not charged to the
// heap: the server's backlog takes nothing the game's own scripts could use.
constexpr uint64_t kServerQueueLimitBytes = 4ull * 1024 * 1024;

// The messages in order, counted at their size.
class ServerQueue {
public:
    void push(ServerWork work);
    ServerWork& front() { return work_.front(); }
    void pop();
    bool empty() const { return work_.empty(); }
    size_t size() const { return work_.size(); }
    uint64_t bytes() const { return bytes_; }
    // Holds its limit or more: the host hands it nothing more until it has
    // drained below (it refuses nothing itself, so nothing is ever lost).
    bool full() const { return bytes_ >= kServerQueueLimitBytes; }

private:
    std::deque<ServerWork> work_;
    uint64_t bytes_ = 0;
};
