#pragma once

// The inside of a script runtime: its Luau state, threads, scheduler and the
// object model the bindings read and write. Only the runtime's own files
// include this; the host sees script_runtime.h.
#include "script/child_index.h"
#include "script/data_store.h"
#include "script/datatypes.h"
#include "script/fire_walk.h"
#include "script/instance_record.h"
#include "script/output_line.h"
#include "script/script_callbacks.h"
#include "script/script_limits.h"
#include "script/script_ref.h"
#include "script/script_runtime.h"
#include "script/server_queue.h"
#include "script/signal_ids.h"
#include "script/tween_info.h"
#include "world/character.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <lua.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct lua_State;
struct Part;
typedef int (*lua_CFunction)(lua_State* L);
class PhysicsWorld;
class SubtreeIndex;
struct ObjectChildren;
struct PartChildren;

// A thread asleep in wait (nargs -1) or a function scheduled by task.delay or
// task.defer (nargs >= 0: the function and its arguments wait on the
// thread's stack). In wakingNow an entry may instead name the rest of a fire
// (deferredFire, with no thread).
struct WaitingThread {
    lua_State* thread = nullptr;
    double wakeTime = 0.0;
    double startTime = 0.0;
    int nargs = -1;
    int deferredFire = 0; // a key of RuntimeCore::deferredFires, 0: none
    // The thread's wait this entry ends (ThreadWait::id): an entry whose
    // thread no longer waits for it wakes nothing.
    uint64_t waitId = 0;
};

// Whether a wait comes due after another: by the game time it falls due,
// then in the order the waits were made (waitIds only rise). `waiting` is a
// heap by this order.
inline bool wakesLater(const WaitingThread& a, const WaitingThread& b)
{
    return a.wakeTime > b.wakeTime || (a.wakeTime == b.wakeTime && a.waitId > b.waitId);
}

// The one thing a thread the runtime suspended waits for; a thread waits for
// one thing at a time. Whatever ends the wait (the entry that wakes it, a
// reply, a data store answer) names it by its id, so a wait the thread gave
// up, or a thread that ended, wakes nothing later. A thread that waits again
// and again keeps its entry, with no wait between two (None).
struct ThreadWait {
    enum class Kind {
        None,
        Timer,      // in `waiting`
        Due,        // in wakingNow
        Reply,      // an InvokeServer call in pendingInvokes under `requestId`
        DataAnswer, // a data store request in pendingDataRequests, by `requestId`
    };
    uint64_t id = 0;
    Kind kind = Kind::None;
    unsigned requestId = 0;
};

// The rest of a fire of the game's own (the step's, input, a click) that a
// step's time cut short, run early in the next step. It holds no thread:
// each handler gets one as it starts, so a backlog of handlers costs the
// heap nothing. pushArgs is a copy that owns what it captured; a pusher
// that reads live state (a Value's Changed) reads it as each handler
// starts, as for handlers that run at once.
struct DeferredFire {
    FireWalk walk;
    std::function<int(lua_State*)> pushArgs;
};
// What one is charged to the heap as while it waits: its entry in
// RuntimeCore::deferredFires and its place in wakingNow.
constexpr uint64_t kDeferredFireBytes =
    sizeof(std::pair<const int, DeferredFire>) + 2 * sizeof(void*) + kHostAllocationOverhead + sizeof(WaitingThread);

// Host work refused while a step ran or a fire started handlers: one line
// reports each kind with how often it happened (RuntimeCore::reportRefused).
struct RefusedHostWork {
    const char* what = "";
    const char* skipped = "";
    std::string message;
    int count = 0;
};

// The runtime's view of one player. The humanoid starts from the scripts'
// own defaults, not the character's.
struct PlayerInfo {
    std::string name;
    int userId = 0;
    glm::vec3 position {0.0f, 0.0f, 0.0f};
    bool hasCharacter = false; // set once a position was reported
    HumanoidState humanoid {100.0f, 100.0f, 20.0f, 12.0f};
    int team = -1; // object index of a Team, -1 = neutral
};

// A data store request waiting for its answer, under a number never used
// again in its runtime. Once answered it waits in the server's queue, still
// listed here, so that a thread ended meanwhile forgets it as always.
struct PendingDataRequest {
    lua_State* thread = nullptr;
    std::future<DataStoreResult> result;
    unsigned id = 0;
    bool answered = false;
};

// A script's record in RuntimeCore::scripts, with room to spare in the
// list, as the heap is charged for it beside its name; it stays for the
// runtime's life.
constexpr uint64_t kScriptRecordBytes = 2 * sizeof(ScriptRecord);

// One entry of a map or set of threads, as the heap is charged for it.
constexpr uint64_t kThreadEntryBytes =
    2 * sizeof(void*) + sizeof(std::pair<unsigned, lua_State*>) + kHostAllocationOverhead;
// What a thread waiting for a reply is charged to the heap while it waits,
// beside the thread itself: its entry in threadWaits, and its entry in
// pendingInvokes or its place in pendingDataRequests. The heap, not a count,
// bounds how many calls wait.
constexpr uint64_t kWaitingInvokeBytes = 2 * kThreadEntryBytes;
constexpr uint64_t kWaitingDataRequestBytes = kThreadEntryBytes + sizeof(PendingDataRequest);

struct SignalConnection {
    int id = 0;
    int functionRef = 0;
    int scriptIndex = -1;
};

// One signal's connections by id, which is also the order they connected in.
using ConnectionList = std::map<int, SignalConnection>;

// One property a tween moves. The registry references keep the values and
// the property's name alive; startRef is 0 until the tween is first played.
struct TweenGoal {
    std::string property;
    int propertyRef = 0;
    int startRef = 0;
    int goalRef = 0;
};

// One tween made by TweenService:Create, under a number never used again in
// its runtime. A tween is dropped once it is stopped and no script holds a
// reference to it or to its Completed signal: nothing could play it again.
struct TweenState {
    int targetRef = 0;
    script::Ref target;
    // The script that made it (-1: none known): its writes run on a thread
    // of that script's, like the script's own assignments.
    int ownerScript = -1;
    std::vector<TweenGoal> goals;
    TweenInfo info;
    double elapsed = 0.0;
    bool playing = false;
    // Counts Play calls, so a step that ran script code can tell the tween
    // was played again meanwhile.
    int plays = 0;
    // Reference userdata naming this tween that the collector hasn't freed.
    int liveRefs = 0;
    // What it is charged to the heap as (chargeHost).
    uint64_t chargedBytes = 0;
};

// A data store name handed out by GetDataStore, under a number never used
// again in its runtime. Like a tween, it is dropped once no reference names
// it; asking for the name again then makes a new one.
struct DataStoreName {
    std::string name;
    int liveRefs = 0;
    uint64_t chargedBytes = 0;
};

// The references that keep a record the runtime drops once none is left: a
// tween's own, its Completed signal's (through which a script can still
// connect to it), and a data store's.
inline bool refKeepsRecord(int kind, int sub)
{
    return kind == script::Tween || kind == script::DataStore ||
           (kind == script::Signal && sub == SignalId::Completed);
}

// A part's Name as a Luau string, kept on RuntimeCore::partNames's stack at
// the part's index + 1 once `held`, with the text it was made from and the
// world epoch at which the text was last found current (0: never).
struct CachedName {
    std::string text;
    bool held = false;
    uint64_t epoch = 0;
};

// What a runtime keeps about one of the world's parts, by part index. Member
// reads and writes find the part through it instead of indexing the world's
// deque. The part's address holds while `epoch` is the world epoch: the host
// replaces or shrinks the world only between its calls into the runtime and
// inside the callbacks after which the epoch moves on (script_callbacks.h),
// and the runtime only appends to it (a deque keeps its elements where they
// are then).
struct PartCache {
    Part* part = nullptr;
    uint64_t epoch = 0;
    // The Luau string the part's Name last read as: scripts read names far
    // more often than names change, and a string made anew is hashed and
    // interned every time. A script's rename clears its stamp.
    CachedName name;
};

// One Luau state in which the game's scripts run, with the object model
// they see. Everything runs on the main thread. The world's parts and the
// physics world are borrowed and must outlive the runtime. The bindings reach
// it through runtimeOf; the host through its ScriptRuntime.
class RuntimeCore {
public:
    using SoundEvent = ScriptSoundEvent;

    RuntimeCore(std::deque<Part>& parts, PhysicsWorld& physics, ScriptCallbacks callbacks, ScriptSide side,
                int localPlayerId);
    ~RuntimeCore();
    RuntimeCore(const RuntimeCore&) = delete;
    RuntimeCore& operator=(const RuntimeCore&) = delete;

    // What the host calls through ScriptRuntime (described there). What
    // the server sends goes through the server's queue (acceptServerWork).
    void addScript(const ScriptRecord& record);
    void step(float dt);
    void playerAdded(int playerId, const std::string& name, int userId);
    void playerRemoving(int playerId);
    void setPlayerPosition(int playerId, const glm::vec3& position);
    void setHumanoidState(int playerId, const HumanoidState& state);
    void inputEvent(bool began, int keyCode, int userInputType, bool gameProcessed);
    void remoteReceived(const std::string& name, const std::string& payload, int playerId);
    void invokeReplyReceived(unsigned requestId, bool ok, const std::string& payloadOrError);
    void toolAction(int playerId, int toolIndex);

    // The server's queue (server_queue.h). A message joins it at the back
    // and, between two steps, what waits runs while the host's time since
    // the last step lasts; each step gives it a share (step).
    void acceptServerWork(ServerWork work);
    // Runs the queue's messages in order until it is empty or the time for
    // scripts is used (past the first one's first handler when atLeastOne
    // is set); one whose fire was cut short keeps its place at the front.
    void runServerWork(bool atLeastOne);
    // One message's work; false when the time cut its fire short.
    bool runServerWorkItem(ServerWork& work, bool startFirst);
    // What each kind does once its turn has come.
    void startScript(const ScriptRecord& record);
    // The remote an event of this name goes to, looked up (and made when no
    // remote has the name) as the event runs: -1 when it has no handlers,
    // its values don't decode (said on the output), or the heap at its cap
    // can't hold them (counted as refused work).
    int remoteForEvent(const std::string& name, const std::string& payload);
    // A player's entry in `players`, before PlayerAdded's handlers.
    void enterPlayer(int playerId, const std::string& name, int userId);
    // Hands a reply or an answer to the thread still waiting for it (none:
    // nothing).
    void deliverInvokeReply(unsigned requestId, bool ok, const std::string& payloadOrError);
    void deliverDataStoreAnswer(unsigned requestId, const DataStoreResult& result);
    // What a player's leaving takes away, after PlayerRemoving's handlers.
    void removePlayer(int playerId);

    // Threads: every entry into script code goes through resume.
    lua_State* newThread(int scriptIndex);
    // With keepWhenDone, a thread that returns without yielding and that
    // nothing waits on is kept as the spare the next event handler or task
    // runs on (handlerThread) instead of being closed; returns whether it
    // was. Only threads no script can name are kept: one a script got hold
    // of (threadWasNamed) would let that script resume, close or read
    // whatever ran on it next.
    bool resume(lua_State* thread, int nargs, bool keepWhenDone = false);
    lua_State* handlerThread(int scriptIndex);
    // Runs host work that may reach script code (a setter converting a
    // script's value calls its __tostring) as script code: the thread holds
    // a function and its nargs arguments, and runs under the run-time limit
    // and the close check like any resume. Its error goes to the output as
    // "<what>: <error>", one line built only as far as the log could take
    // (an error may be as large as the heap), and it returns false. The
    // thread is closed or kept as the spare.
    bool runAsScriptCode(lua_State* thread, int nargs, const char* what);
    // The script threadScripts names for a thread, -1 when none.
    int scriptIndexOf(lua_State* thread) const;
    // The threads scripts still run or wait in: every one referenced but
    // the kept spare.
    size_t threadsInUse() const { return threadRefs.size() - (spareHandlerThread ? 1 : 0); }
    void closeThread(lua_State* thread);
    // Gives up what a thread waits for, if anything (its entry in `waiting`,
    // its InvokeServer call, its data store request): nothing that comes
    // later for that wait reaches the thread. Costs O(log n) in what waits.
    void abandonWait(lua_State* thread);
    // For the functions that suspend a thread until the runtime wakes it
    // (wait, WaitForChild, InvokeServer, the data store methods), in their
    // continuation: true when the runtime woke the thread for that wait.
    // False when a script resumed it instead (coroutine.resume on a thread
    // it named), which gives the wait up: the resumer's values are then the
    // function's results, and no later wake, reply or answer reaches the
    // thread in whatever it waits for next.
    bool wokenForItsWait(lua_State* thread);
    // Whether the runtime holds the thread suspended for a wait.
    bool isWaiting(lua_State* thread) const
    {
        auto wait = threadWaits.find(thread);
        return wait != threadWaits.end() && wait->second.kind != ThreadWait::Kind::None;
    }
    // The thread's wait has come to its end: it is about to be resumed.
    void endWait(lua_State* thread) { threadWaits[thread].kind = ThreadWait::Kind::None; }
    void reportError(lua_State* thread);
    // To the output slot, when it is set.
    void writeOutput(const OutputLine& line);
    void writeOutput(const std::string& line);
    std::string scriptNameOf(lua_State* thread) const;

    // Runs work on the main state inside a protected call, for the host's own
    // calls into Luau outside any script (making threads, pushing arguments).
    // A failure there (the heap cap, usually) skips the work with an output
    // line naming `what`, instead of unwinding into the host; while a step
    // runs, the failure is counted instead (noteRefused) and reported with
    // the others like it. Work the host asks for once and loses when it is
    // refused (comesOnce: a script the server sent) may run a full
    // collection even when the step's is spent; work that comes again each
    // step (handlers, tweens, wakes) may not.
    bool hostCall(const char* what, const std::function<void(lua_State*)>& work, bool comesOnce = false);
    // The same without any report: false with the error's text in `error`,
    // and in outOfMemory whether it was the heap that refused.
    bool tryHostCall(const std::function<void(lua_State*)>& work, std::string& error, bool comesOnce = false,
                     bool* outOfMemory = nullptr);
    // Counts host work refused (what was being done, what was left undone,
    // in plural, and the error). writeRefused writes one output line per
    // kind with its count and forgets them; reportRefused does so at most
    // once a second of game time (counting on meanwhile), for the refusals
    // of steps and fires, which at the heap cap come step after step.
    // hostCall outside a step writes at once: the host asked for that one
    // piece of work.
    void noteRefused(const char* what, const char* skipped, const std::string& message, int count = 1);
    void reportRefused();
    void writeRefused();
    // Hands a reply to a thread whose wait for it has just ended: `push`
    // puts the values on the thread and returns how many, and the thread is
    // resumed with them. Values the heap at its cap can't hold resume it
    // with the failure a full heap gives (false, "not enough memory"),
    // which its call raises. A thread that is no longer suspended, or that
    // can't take even that, is closed instead.
    void deliverToWaitingThread(lua_State* thread, const char* what, const std::function<int()>& push);

    // A full collection when the heap refused an allocation since the last
    // one, at most once a step: at the cap every handler, tween and thread
    // could be refused in turn, and a collection each would hold the frame
    // for minutes (evenIfSpent: work that comes once, see hostCall). Returns
    // whether it collected. Called where no collection can be under way.
    bool collectIfHeapRefused(bool evenIfSpent = false);
    // The heap refused memory and this step's collection is spent: until
    // the next step nothing the runtime asks for can be given.
    bool heapFullForThisStep() const;

    // Host memory kept for scripts, charged to this side's heap counter
    // (script_state.h). A charge is never refused: one that takes the heap
    // past the cap makes the next Luau allocation fail. roomForHost is asked
    // first for what a script makes directly, so that a script over the cap
    // gets an error instead of a record it can't reach; it collects garbage
    // (and the tweens no script can reach) before it says no.
    void chargeHost(uint64_t bytes);
    void releaseHost(uint64_t bytes);
    bool roomForHost(uint64_t bytes);
    // Whether the heap has room as it stands, with no collection tried: for
    // what the server sends, which comes in bursts that would collect once
    // each.
    bool roomWithoutCollecting(uint64_t bytes) const;

    // Signals. Each handler starts on a thread of its own with the values
    // pushArgs puts there. A fire that no script started (the step's own,
    // and the game's between steps: input, a click) is timed: once the
    // budget is used (stepBudgetUsed), its rest waits for the next step
    // with a copy of pushArgs, which must therefore hold values, not
    // references to what may change meanwhile. A host fire that finds
    // handlers already waiting waits behind them whole, so fires keep their
    // order. The server's events wait in the server's queue instead.
    void fire(int signalId, int objectId, const std::function<int(lua_State*)>& pushArgs);
    // Whether a fire started now may leave handlers for a later step: one a
    // running script starts shares that script's time instead.
    bool fireMayWait() const { return resumeDepth == 0; }
    // Whether work starting now is the host's own between two steps (input,
    // a server's message), timed in hostFireSeconds; whether that time is
    // used; and for the game's own fires, whether they must wait for the
    // next step: the time is used, or what was left earlier still waits,
    // ahead of them.
    bool hostWorkTimed() const { return fireMayWait() && !stepping && !hostFiring; }
    bool hostTimeUsed() const;
    bool hostWorkMustWait() const;
    // Starts the handlers of a fire in order (the first one whatever the
    // budget when startFirst is set); false when the budget cut it short,
    // with `walk` at the last handler tried.
    bool walkFire(FireWalk& walk, const std::function<int(lua_State*)>& pushArgs, bool startFirst);
    // How many handlers the walk has still to start.
    int handlersLeft(const FireWalk& walk) const;
    bool hasConnections(int signalId, int objectId) const;
    // Keeps functionRef (a registry reference the list now owns) as a new
    // connection of the signal, charged to the heap; returns its id.
    int addConnection(int signalId, int objectId, int functionRef, int scriptIndex);
    // Releases the connection with this id; false when there is none.
    bool removeConnection(int connectionId);
    // Releases every connection of a signal and forgets the signal.
    void dropConnections(int signalId, int objectId);

    // Tweens and data store names, and the references that keep them
    // (refKeepsRecord). The collector reports a freed reference from inside
    // a collection, so a record left unreachable is only noted there and
    // dropped later by releaseUnreachableRecords, outside any collection:
    // at the start of every step and when roomForHost finds no room.
    void recordRefMade(int kind, int id);
    void recordRefCollected(int kind, int id);
    // A tween that stopped playing (or was just made) may be unreachable.
    void tweenStopped(int id);
    void releaseUnreachableRecords();

    // Parts travel between peers as their network ids. networkIdOf gives -1
    // or less for a part without one; partIndexOf gives -1 for an id that
    // names no part here.
    int networkIdOf(int partIndex) const;
    int partIndexOf(int networkId) const;

    // The object tree that scripts navigate.
    std::string classNameOf(const script::Ref& ref) const;
    std::string nameOf(const script::Ref& ref) const;
    std::vector<script::Ref> childrenOf(const script::Ref& ref) const;
    // The first child in child order with the name, through the index; false
    // when there is none.
    bool findChild(const script::Ref& parent, std::string_view name, script::Ref& child);
    // Whatever adds, removes, renames or reorders children tells the index
    // (child_index.h): treeChanged() for changes the runtime can't follow
    // (the host's), which marks every parent's list stale; otherwise the
    // lists the change touches, by parent, or as the list that shows a part
    // or an object, marked both before the change (the list it leaves) and
    // after it (the list it joins).
    void treeChanged() { childIndex.markStale(); }
    // Moves on at every treeChanged(): whatever the runtime keeps about the
    // world's parts (partCache) is current only within one epoch.
    uint64_t worldEpoch() const { return childIndex.epoch(); }
    void treeChanged(const script::Ref& parent) { childIndex.markStale(parent); }
    void partListingChanged(int partIndex);
    void objectListingChanged(int objectIndex);
    // Every (kind, id) an object was ever put under, noted by
    // objectListingChanged, which each parent change calls after it: only
    // these can have objects as children, so Destroy and Clone look for
    // children below them alone.
    std::set<std::pair<int, int>> objectParentsEver;
    // Sets an object's parent, as every change of it does: a listing of
    // the objects by parent made before (subtree_index.h) no longer holds.
    void placeObject(int objectIndex, const script::Ref& parent);
    std::shared_ptr<const ObjectChildren> objectChildren;
    uint64_t objectParentWrites = 0;
    // The passes over the objects or the world's parts that Destroy and
    // Clone walks made (subtree_index.h): one of each at most per walk, none
    // while the last listing still holds.
    uint64_t subtreePasses = 0;
    void collectChildParts(int parentPartIndex, std::vector<script::Ref>& out) const;
    void collectChildObjects(const script::Ref& parent, std::vector<script::Ref>& out) const;
    bool isSelfOrDescendant(const script::Ref& ref, const script::Ref& ancestor) const;
    bool isA(const script::Ref& ref, const std::string& className) const;
    // The most steps any walk up the tree may take: one per object and part,
    // so a whole chain is always seen and a cycle can't hold a walk forever.
    int walkLimit() const;

    // Script-created objects and their removal.
    InstanceRecord* aliveObject(int index);
    const InstanceRecord* aliveObject(int index) const;
    int createObject(const std::string& className, const std::string& name);
    // A parentless copy of an alive object with its children and owned
    // parts; -1 when the object is gone or at the object limit.
    int cloneObject(int index);
    int cloneObject(int index, SubtreeIndex& tree);
    // The first alive RemoteEvent or RemoteFunction (lowest index) with the
    // name, found through remotesByName; with `create`, one made under
    // ReplicatedStorage when there is none. -1 at the object limit.
    int findRemote(const std::string& name, bool create);
    // Keep remotesByName: after an object is made or renamed, and before it
    // is renamed or destroyed. Objects of other classes are left out.
    void noteRemoteName(int index);
    void forgetRemoteName(int index);
    void destroyObject(int index);
    void destroyPart(int partIndex);
    // The same within a walk that may destroy more (subtree_index.h): the
    // Debris of a step, or a player's objects, share one index. destroyParts
    // destroys each part of the list as destroyPart does, in order.
    void destroyObject(int index, SubtreeIndex& tree);
    void destroyParts(const std::vector<int>& roots, SubtreeIndex& tree);
    // Plays a Sound object through the playSound slot; a tracked play can be
    // stopped later and sets Playing (stopping an earlier play first).
    void playSoundObject(int index, bool tracked);
    void stopSoundObject(int index);

    // A part's current position and rotation (Euler degrees): its body's for
    // a falling part, else its fields.
    void partCFrame(const Part& part, glm::vec3& position, glm::vec3& rotation) const;
    // A new body from the part's current fields, for changes a body can't
    // take in place (size, shape, collision).
    void rebuildPartBody(Part& part);

    // Health clamped to [0, MaxHealth]; a fall to 0 fires Died and restores
    // the health afterwards.
    void setHealth(int playerId, float health);

    // Queues a wait or a scheduled function in `waiting` as the thread's
    // wait; waitForReply records that the thread waits for the reply to an
    // InvokeServer call (ThreadWait::Kind::Reply) or for a data store answer
    // (DataAnswer), by the call's or request's number.
    void scheduleWake(const WaitingThread& entry);
    void waitForReply(lua_State* thread, ThreadWait::Kind kind, unsigned requestId);
    // True inside step once the share of its time for scripts that the
    // part running now may use is spent (stepShareSeconds), or once the
    // client was asked to close: threads and handlers it would start wait
    // for the next step. Between steps, the same for the host's work:
    // together it gets one step's time until the next step.
    bool stepBudgetUsed() const;

    // Script GUIs, for the host through ScriptRuntime (described there).
    GuiLayout layOutGui(glm::vec2 screenSize) const;
    bool guiRect(int index, glm::vec2 screenSize, glm::vec2& min, glm::vec2& max) const;
    bool guiClick(glm::vec2 point, glm::vec2 screenSize);
    void setTextBoxText(int index, const std::string& text);
    void textBoxFocusLost(int index, bool enterPressed);

    // Per-step work of the data stores, tweens and touches.
    void pollDataStore();
    void stepTweens(float dt);
    void detectTouches();

    // The host: what the runtime borrows and whom it acts for. The
    // constructor sets these first, in this order.
    std::deque<Part>* parts;
    PhysicsWorld* physics;
    ScriptCallbacks callbacks;
    bool isClient;
    int localPlayerId;

    // Luau, and this side's heap counters in scriptState: everything, and
    // the host's part of it.
    lua_State* luaState = nullptr;
    uint64_t* heapBytes = nullptr;
    uint64_t* hostBytes = nullptr;
    // A thread that runs nothing: its stack holds each part's cached Name
    // string at the part's index + 1, from where a read copies it. A stack
    // slot is read directly (lua_xpush), where a registry reference
    // (lua_getref) is looked up as a table entry: a third of a Name read's
    // time. Parts past what a stack holds (LUAI_MAXCSTACK) get a new string
    // at each read.
    lua_State* partNames = nullptr;
    int partNamesRef = 0;
    // The protected function that hostCall runs its work in.
    int hostWorkRef = 0;
    // Set once the runtime is made: from then on no Luau function may run
    // on the main state (scriptInterrupt raises at its first call, return
    // or loop). Script code there would run outside every resume, so
    // outside the run-time limit and the close check, and setfenv(0) there
    // would change the globals every later thread starts from.
    bool mainStateSealed = false;

    // Scripts and their threads.
    std::vector<ScriptRecord> scripts;
    std::unordered_map<lua_State*, int> threadRefs;
    std::unordered_map<lua_State*, int> threadScripts;

    // The scheduler. Waits in a heap by the time they fall due (wakesLater):
    // a step takes the due ones from its top, in O(log n) each, whatever
    // waits behind them. A wait given up stays in it, waking nothing, until
    // it comes due or, once such waits are half of the heap, the heap is
    // made again without them.
    double gameTime = 0.0;
    std::vector<WaitingThread> waiting;
    size_t givenUpWaits = 0;
    // The threads and handlers due in the current step, in order. What a
    // step's time for scripts leaves over waits here for the next step. An
    // entry for a wait that was given up meanwhile is passed over.
    std::deque<WaitingThread> wakingNow;
    // What each suspended thread waits for, and the id the next wait gets.
    std::unordered_map<lua_State*, ThreadWait> threadWaits;
    uint64_t nextWaitId = 1;
    // While the runtime resumes a thread for its wait: that thread (see
    // wokenForItsWait).
    lua_State* wokenThread = nullptr;
    // Threads a script resumed in the middle of a wait: they run on outside
    // the runtime's resumes, so one that ends there is closed at a later
    // look (closeThreadsEndedByScripts): at each step while there are few,
    // else once their count has doubled, which costs each a constant.
    std::unordered_set<lua_State*> resumedByScripts;
    size_t nextResumedSweep = kFirstEndedInvokeSweep;
    void closeThreadsEndedByScripts();
    // While step runs: when it began, on the steady clock, and how much of
    // its time the part running now may take. The game's own work takes
    // half while the server's queue holds work, and the server's queue
    // whatever the game left, so each gets a share however busy the other
    // stays.
    bool stepping = false;
    double stepStart = 0.0;
    double stepShareSeconds = 0.0;
    // The host's fires between two steps: the time they took, and while
    // one runs, when it began. Many events in one frame (a burst of the
    // server's messages) share one step's time, not one each.
    double* hostFireSeconds = nullptr; // this side's in scriptState
    bool hostFiring = false;
    double hostFireStart = 0.0;
    // Steps begun, and the step in which a refused heap was last collected
    // (collectIfHeapRefused); host calls between two steps count with the
    // earlier one.
    uint64_t stepCount = 0;
    uint64_t refusedCollectionStep = ~uint64_t(0);
    // Full collections run because the heap was full.
    uint64_t fullCollections = 0;
    // What is left of fires that a step's budget cut short, by the key their
    // wakingNow entry names.
    std::unordered_map<int, DeferredFire> deferredFires;
    // Debris:AddItem's entries by the game time they fall due (equal
    // times in the order added), and how many name each item. They are the
    // host's own, not a thread each: giving memory back later must work at
    // the heap's cap, where no thread can be made. An item's first entry
    // is charged without asking for room (there are no more of those than
    // objects and parts); any further one asks like any other host record.
    std::multimap<double, script::Ref> debrisItems;
    std::map<std::pair<int, int>, int> debrisEntries;
    // False when the heap has no room for the entry.
    bool addDebris(const script::Ref& item, double lifetime);
    int nextDeferredFire = 1;
    // What the server sent that waits to run, in order.
    ServerQueue serverQueue;
    // The players the host has told of, joined and not left, as the host
    // sees them: what the scripts see of a join or a leave may still wait
    // in the queue.
    std::set<int> listedPlayers;
    // Host work refused since the last report, and the game time of that
    // report.
    std::vector<RefusedHostWork> refusedWork;
    double lastRefusedReport = -1.0e9;
    // Game time of the steps whose own work waited behind leftovers; the
    // next step that does its work hands it to Heartbeat and the tweens.
    double unsteppedTime = 0.0;

    // The time limit of running script code.
    double resumeStart = 0.0;
    int resumeDepth = 0;
    // The resumeDepth of the resume that overran its time budget, 0 when
    // none did. Every interrupt raises again until that resume has returned,
    // so pcall inside it can't swallow the error; whoever started it then
    // goes on with a fresh budget.
    int overBudgetDepth = 0;
    // Steady-clock seconds at which the outermost running resume began;
    // unlike resumeStart it is never refreshed, so a script that keeps
    // starting overrunning tasks can't hold the frame for ever.
    double outermostStart = 0.0;
    // Set when an outermost resume begins: its first interrupt takes both
    // start times.
    bool runStartPending = false;

    // The object model: players, script-created objects, and what the
    // runtime keeps about the world's parts.
    std::map<int, PlayerInfo> players;
    // A record never moves once made (code holds one while making others),
    // and a runtime that makes few objects costs little.
    std::deque<InstanceRecord> objects;
    // The alive remotes by Name, each name's indices in order: each of the
    // server's events looks its remote up, and a walk over every object
    // would cost each event as much as the objects a script made.
    std::unordered_map<std::string, std::set<int>> remotesByName;
    ChildIndex childIndex;
    // Parts inside a Folder or Tool object: part index to object index, and
    // each object's parts, so that a walk finds an object's parts without a
    // look at every owned part (set and forgotten together through
    // setPartOwner and forgetPartOwner).
    std::map<int, int> partOwners;
    std::map<int, std::set<int>> ownedParts;
    void setPartOwner(int partIndex, int objectIndex);
    // False when the part had no owner.
    bool forgetPartOwner(int partIndex);
    // The last listing of the parts by parent (subtree_index.h), and how
    // many times a script has set a part's Parent: a listing made before
    // may no longer hold.
    std::shared_ptr<const PartChildren> partChildren;
    uint64_t partParentWrites = 0;
    // Parts a script destroyed; their Parent is locked.
    std::set<int> destroyedParts;
    // (part index, player id) pairs touching now, and the same pairs by
    // player, so that a player's leaving finds its own without a look at
    // every pair.
    std::set<std::pair<int, int>> touching;
    std::set<std::pair<int, int>> touchingByPlayer;
    void setTouching(int partIndex, int playerId, bool touches);
    // Forgets every pair of a part, or of a player.
    void forgetPartTouches(int partIndex);
    void forgetPlayerTouches(int playerId);
    // By tween number, in creation order, and the numbers of those that
    // play: a step walks only these.
    std::map<int, TweenState> tweens;
    std::set<int> playingTweens;
    int nextTweenId = 0;
    // The tween at which the time of the last pass over the tweens ran out,
    // where the next pass begins (0: from the first); when this pass began,
    // and how many writes it made.
    int firstTweenToWrite = 0;
    double tweenPassStart = 0.0;
    int tweenPassWrites = 0;
    // What a tween's plain write blends into (makeBlendTargets).
    BlendTargets blendTargets {};
    // Tweens that may have become unreachable since the last release.
    std::vector<int> idleTweens;
    // The data store names handed out, by number (a DataStore reference's
    // id), and the number of each name.
    std::map<int, DataStoreName> dataStores;
    std::unordered_map<std::string, int> dataStoreIndex;
    int nextDataStoreId = 0;
    // Data stores whose last reference went since the last release.
    std::vector<int> idleDataStores;
    // By part index; grows as parts are looked up.
    std::vector<PartCache> partCache;
    // The one closure of each native method (function and traceback name),
    // made on first read: a method call reads its method first, and a new
    // closure each time would be garbage at once.
    std::map<std::pair<lua_CFunction, const char*>, int> methodRefs;

    // Signals: the connected functions of each (signal id, object id), by
    // connection id, which is connection order: ids only rise. And the
    // signal of each connection, so that Disconnect and Connected find one
    // by its id alone, however many there are.
    std::map<std::pair<int, int>, ConnectionList> connections;
    std::unordered_map<int, std::pair<int, int>> connectionSignals;
    int nextConnectionId = 1;
    // Counts the changes of any signal's list, so that a fire walks its list
    // in place and finds its place again only after a handler changed one.
    uint64_t connectionChanges = 0;
    // A finished event handler's or spawned task's thread, run again by the
    // next, and the script threadScripts names as its owner.
    lua_State* spareHandlerThread = nullptr;
    int spareHandlerScript = -1;

    // Requests waiting for an answer: data store calls, a client's
    // InvokeServer calls (by request id), and the invocations a server is
    // handling (each thread with the two numbers its invokeReply call
    // carries). Each waiting thread's entry in threadWaits names its call.
    std::vector<PendingDataRequest> pendingDataRequests;
    unsigned nextDataRequestId = 1;
    std::map<unsigned, lua_State*> pendingInvokes;
    unsigned nextRequestId = 1;
    // pendingInvokes' size at which InvokeServer next looks for calls whose
    // thread a script ended (forgetEndedInvokes): twice what is left after
    // each look, so a look costs each call a constant on average.
    size_t nextEndedInvokeSweep = kFirstEndedInvokeSweep;
    std::map<lua_State*, std::pair<int, int>> serverInvokes;

private:
    void registerGlobals();
    // The part of resume that enters the thread under the limits: the
    // status of lua_resume, or kResumeRefused with the reason in `refusal`
    // when the nesting or the native stack leaves no room.
    static constexpr int kResumeRefused = -1;
    int resumeTimed(lua_State* thread, int nargs, std::string& refusal);
    // Keeps a thread that ran to its end as the spare when nothing waits on
    // it and no script can name it; false when it must be closed.
    bool keepAsSpare(lua_State* thread);
    // Resumes wakingNow's entries in order until they or the step's budget
    // run out (past the first entry when atLeastOne is set); the rest stay
    // for the next step.
    void runDueThreads(bool atLeastOne);
    // Moves the waits due by now from `waiting` to wakingNow, in the order
    // they were made.
    void takeDueWaits();
    // Whether an entry of `waiting` is still its thread's wait.
    bool isCurrentTimer(const WaitingThread& wait) const;
    // Ends a wait, taking what it held wherever it is.
    void giveUp(ThreadWait& wait);
    // Resumes a thread whose wait just ended with the values on its stack.
    void resumeForWait(lua_State* thread, int nargs);
    // The game's own part of a step: what earlier steps left, the threads
    // due, Debris, tweens, Heartbeat, RenderStepped and touches.
    void runGameWork();
    void reportScriptError(lua_State* thread, std::string_view message);
    // What a server does for a player who joins.
    void autoAssignTeam(int playerId);
    // Destroys the Debris items whose time has come, those with a Parent.
    void expireDebris();
    void giveStarterTools(int playerId);
    // One step of one playing tween; false when the pass's time ran out
    // before its writes.
    bool advanceTween(int id, float dt);
    // Whether writing a goal of a tween of `target` where the curve stands
    // at g may run script code on the writing thread (a Value's Changed
    // handlers, a metamethod of a script's own value).
    bool writeMayRunScriptCode(const script::Ref& target, const TweenGoal& goal, float g);
    // Once a pass over the tweens has written, whether its time is used.
    bool tweenPassTimeUsed() const;
    // A write that runs no script code, on the main state, with a blend that
    // allocates nothing. Waits: refused for memory, it is tried again at the
    // next step.
    enum class TweenWrite { Written, Stopped, Waits };
    TweenWrite writePlainly(int targetRef, const TweenGoal& goal, float g);
    TweenWrite writeAsScriptCode(int targetRef, int owner, const TweenGoal& goal, float g);
    void freeTween(std::map<int, TweenState>::iterator tween);
};

// The runtime that owns a state or any of its threads. Inline: every
// member read and write asks.
inline RuntimeCore* runtimeOf(lua_State* L)
{
    return static_cast<RuntimeCore*>(lua_callbacks(L)->userdata);
}

// Times the host's own work between two steps (hostFireSeconds) while it
// lives; made only where hostWorkTimed() holds.
class HostWorkTiming {
public:
    explicit HostWorkTiming(RuntimeCore& runtime);
    ~HostWorkTiming();
    HostWorkTiming(const HostWorkTiming&) = delete;
    HostWorkTiming& operator=(const HostWorkTiming&) = delete;

private:
    RuntimeCore& runtime_;
};

// coroutine.running is the one way a script can get hold of a thread it
// didn't make itself: coroutine.create and wrap make new ones, and
// task.spawn, delay and defer hand none back; whatever takes a thread
// (resume, close, status, debug.info) needs one first. So the runtime's
// coroutine.running marks the thread it hands out (in its thread data, which
// a new thread starts without), and a marked thread is never run again for
// anyone else (RuntimeCore::resume).
void registerThreadNaming(lua_State* L);
bool threadWasNamed(lua_State* L);
