// Making, resuming and discarding script threads, error reports, and adding
// scripts.
#include "platform/character_cut.h"
#include "platform/native_stack.h"
#include "script/runtime_core.h"
#include "script/script_compile.h"
#include "script/script_limits.h"
#include "script/script_refs.h"
#include "script/script_state.h"
#include "script/value_codec.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Resuming without a parent thread restarts Luau's own C-call count, so
// handlers that start themselves would nest until the native stack ran out.
constexpr int kMaxResumeNesting = 150;

// Between two of our resumes Luau nests at most its own C-call limit (200
// levels of coroutines, pcalls and metamethods); a new resume needs room for
// that much again, and for the error report if it fails. Half the stack
// holds it many times over, sanitizers included.
bool nativeStackHasRoomForAResume()
{
    return nativeStackLeft() >= nativeStackSize() / 2;
}

// What the runtime keeps about a thread it made, charged to the heap while
// the thread lives: its entries in threadRefs, threadScripts and
// threadWaits, and a place in `waiting` (and one for a wait it gave up
// there) and in `wakingNow`. A reply it waits
// for is charged while it waits (kWaitingInvokeBytes,
// kWaitingDataRequestBytes).
constexpr uint64_t kThreadHostBytes = 2 * kThreadEntryBytes + sizeof(std::pair<lua_State* const, ThreadWait>) +
                                      2 * sizeof(void*) + kHostAllocationOverhead + 3 * sizeof(WaitingThread);

// Luau's own text of a refused allocation: the state makes it at its start
// and keeps it, so pushing it allocates nothing.
constexpr const char* kOutOfMemoryText = "not enough memory";

constexpr double kChatErrorInterval = 2.0;
constexpr size_t kChatErrorBytes = 200;

// The shortest text that reads back as the same number, as Luau prints it.
std::string numberText(double value)
{
    char text[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof(text), "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

} // namespace

lua_State* RuntimeCore::newThread(int scriptIndex)
{
    lua_State* thread = lua_newthread(luaState);
    int ref = lua_ref(luaState, -1);
    lua_pop(luaState, 1);
    threadRefs[thread] = ref;
    threadScripts[thread] = scriptIndex;
    chargeHost(kThreadHostBytes);
    return thread;
}

lua_State* RuntimeCore::handlerThread(int scriptIndex)
{
    lua_State* spare = std::exchange(spareHandlerThread, nullptr);
    if (!spare)
        return newThread(scriptIndex);
    if (spareHandlerScript != scriptIndex)
        threadScripts[spare] = scriptIndex;
    return spare;
}

void RuntimeCore::closeThread(lua_State* thread)
{
    if (thread == spareHandlerThread)
        spareHandlerThread = nullptr;
    auto ref = threadRefs.find(thread);
    if (ref != threadRefs.end()) {
        lua_unref(luaState, ref->second);
        threadRefs.erase(ref);
        releaseHost(kThreadHostBytes);
    }
    threadScripts.erase(thread);
    serverInvokes.erase(thread);

    // Once unreferenced the thread may be collected at any time, and a new
    // one made at its address, so nothing may keep a way to resume it: an
    // entry in wakingNow names a wait, which is gone.
    abandonWait(thread);
    threadWaits.erase(thread);
    resumedByScripts.erase(thread);
}

std::string RuntimeCore::scriptNameOf(lua_State* thread) const
{
    auto owner = threadScripts.find(thread);
    if (owner == threadScripts.end() || owner->second < 0 || owner->second >= int(scripts.size()))
        return "script";
    return scripts[owner->second].name;
}

void RuntimeCore::reportError(lua_State* thread)
{
    // Read without converting in place: a conversion would allocate, and the
    // heap may be exactly what ran out. A string is read where it lies: it
    // may be as large as the heap.
    if (lua_type(thread, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(thread, -1, &length);
        reportScriptError(thread, std::string_view(text, length));
    } else if (lua_type(thread, -1) == LUA_TNUMBER) {
        reportScriptError(thread, numberText(lua_tonumber(thread, -1)));
    } else {
        reportScriptError(thread, "unknown error");
    }
}

void RuntimeCore::reportScriptError(lua_State* thread, std::string_view message)
{
    const std::string head = "Script error in " + scriptNameOf(thread) + ": ";
    if (callbacks.output) {
        OutputLine line;
        line.append(head);
        line.append(message);
        line.append("\n");
        line.append(lua_debugtrace(thread));
        writeOutput(line);
    }
    if (callbacks.chatLine && std::fabs(gameTime - scriptState.lastErrorPopupTime) >= kChatErrorInterval) {
        scriptState.lastErrorPopupTime = gameTime;
        std::string text = head;
        text.append(message, 0, kChatErrorBytes);
        callbacks.chatLine(cutToWholeCharacters(text, kChatErrorBytes));
    }
}

void RuntimeCore::writeOutput(const OutputLine& line)
{
    if (callbacks.output)
        callbacks.output(line.text(), line.restBytes());
}

void RuntimeCore::writeOutput(const std::string& line)
{
    if (callbacks.output)
        callbacks.output(line, 0);
}

int RuntimeCore::resumeTimed(lua_State* thread, int nargs, std::string& refusal)
{
    if (resumeDepth >= kMaxResumeNesting) {
        refusal = "too many nested thread starts (" + std::to_string(kMaxResumeNesting) +
                  "); a task or event handler keeps starting itself";
        return kResumeRefused;
    }
    if (!nativeStackHasRoomForAResume()) {
        refusal = "threads nested too deeply for the native stack; a task, handler or coroutine keeps starting "
                  "another";
        return kResumeRefused;
    }
    // Luau interrupts before every call and at every loop turn, so the
    // first interrupt comes before anything that could take long: the start
    // is taken there, and a short handler reads the clock once, not twice.
    if (resumeDepth++ == 0)
        runStartPending = true;
    int status = lua_resume(thread, nullptr, nargs);
    if (overBudgetDepth > --resumeDepth) {
        // The overrun ends with the resume that overran: a task or handler
        // that ran away doesn't take the script that started it along.
        overBudgetDepth = 0;
        resumeStart = nowSeconds();
    }
    if (resumeDepth == 0)
        collectIfHeapRefused();
    return status;
}

bool RuntimeCore::keepAsSpare(lua_State* thread)
{
    // A thread that a wake or a reply still names is closed as always,
    // which forgets those.
    if (spareHandlerThread || isWaiting(thread) || threadWasNamed(thread))
        return false;
    threadWaits.erase(thread);
    lua_settop(thread, 0);
    // A handler may have swapped its thread's globals (setfenv(0, ...));
    // the next starts with the shared ones, as a new thread would. The
    // emptied stack has room, so this allocates nothing.
    lua_xpush(luaState, thread, LUA_GLOBALSINDEX);
    lua_replace(thread, LUA_GLOBALSINDEX);
    spareHandlerThread = thread;
    return true;
}

bool RuntimeCore::resume(lua_State* thread, int nargs, bool keepWhenDone)
{
    std::string refusal;
    const int status = resumeTimed(thread, nargs, refusal);
    if (status == kResumeRefused) {
        reportScriptError(thread, refusal);
        closeThread(thread);
        return false;
    }

    auto invoke = serverInvokes.find(thread);
    auto replyToInvoke = [&](bool ok, const std::string& payloadOrError) {
        if (invoke == serverInvokes.end())
            return;
        if (callbacks.invokeReply)
            callbacks.invokeReply(invoke->second.first, invoke->second.second, ok, payloadOrError);
        serverInvokes.erase(invoke);
    };

    if (status == LUA_YIELD) {
        if (isWaiting(thread))
            return false;
        replyToInvoke(false, "OnServerInvoke yielded without waiting");
    } else if (status == LUA_OK) {
        if (invoke != serverInvokes.end()) {
            std::string payload;
            if (writeValues(thread, 1, lua_gettop(thread), this, payload, true))
                replyToInvoke(true, payload);
            else
                replyToInvoke(false, "OnServerInvoke returned values that can't be sent");
        }
    } else {
        reportError(thread);
        replyToInvoke(false, "the server's OnServerInvoke failed");
    }
    // A thread that serves an invoke is closed as always.
    if (keepWhenDone && status == LUA_OK && invoke == serverInvokes.end() && keepAsSpare(thread))
        return true;
    closeThread(thread);
    return false;
}

bool RuntimeCore::runAsScriptCode(lua_State* thread, int nargs, const char* what)
{
    const int owner = scriptIndexOf(thread);
    std::string refusal;
    const int status = resumeTimed(thread, nargs, refusal);
    if (status == LUA_OK) {
        if (keepAsSpare(thread))
            spareHandlerScript = owner;
        else
            closeThread(thread);
        return true;
    }
    // The error may be as large as the heap: read where it lies, without
    // converting, and built only as far as the log could take it.
    OutputLine line;
    line.append(what);
    line.append(": ");
    if (status == kResumeRefused) {
        line.append(refusal);
    } else if (status == LUA_YIELD) {
        line.append("attempt to yield where the host waits for the result");
    } else if (lua_type(thread, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(thread, -1, &length);
        line.append(std::string_view(text, length));
    } else if (lua_type(thread, -1) == LUA_TNUMBER) {
        line.append(numberText(lua_tonumber(thread, -1)));
    } else {
        line.append("error");
    }
    writeOutput(line);
    closeThread(thread);
    return false;
}

int RuntimeCore::scriptIndexOf(lua_State* thread) const
{
    auto owner = threadScripts.find(thread);
    return owner == threadScripts.end() ? -1 : owner->second;
}

void RuntimeCore::addScript(const ScriptRecord& record)
{
    acceptServerWork(ServerWork::script(record));
}

void RuntimeCore::startScript(const ScriptRecord& record)
{
    // A server may send scripts for the whole game: the record stays for
    // the runtime's life, so it is charged, and keeps no source, which
    // nothing reads once compiled. Refused at the cap, nothing is kept.
    const uint64_t recordBytes = kScriptRecordBytes + heapTextBytes(record.name);
    if (!roomForHost(recordBytes)) {
        noteRefused("starting a script", "times", "not enough memory");
        if (!stepping)
            writeRefused();
        return;
    }
    scripts.push_back({record.name, record.partIndex, std::string(), record.isLocal});
    chargeHost(recordBytes);
    int index = int(scripts.size()) - 1;

    // A script comes once: refused for memory, it would never run, although
    // a flood may have given back what it held since the step's collection.
    // A collection each costs less than the time each script may run: one
    // first if the heap refused memory since the last, so that garbage left
    // can't fail its load or its first run, then one more if making its
    // thread is refused.
    collectIfHeapRefused(true);
    lua_State* thread = nullptr;
    bool prepared = hostCall(
        "starting a script",
        [&](lua_State*) {
            thread = newThread(index);
            luaL_sandboxthread(thread);
            pushRef(thread, script::Script, index, 0);
            lua_setglobal(thread, "script");
        },
        true);
    if (!prepared) {
        if (thread)
            closeThread(thread);
        return;
    }

    const std::string& bytecode = compileScript(record.source);
    std::string chunkName = "=" + record.name;
    int status = luau_load(thread, chunkName.c_str(), bytecode.data(), bytecode.size(), 0);
    if (status != 0) {
        reportError(thread);
        closeThread(thread);
        return;
    }
    resume(thread, 0);
}

void RuntimeCore::deliverToWaitingThread(lua_State* thread, const char* what, const std::function<int()>& push)
{
    if (lua_costatus(luaState, thread) != LUA_COSUS) {
        closeThread(thread);
        return;
    }
    const int top = lua_gettop(thread);
    int nargs = 0;
    std::string error;
    bool outOfMemory = false;
    // Each try starts from the thread as it was: a push the heap refused
    // part way leaves nothing behind.
    if (tryHostCall(
            [&](lua_State*) {
                lua_settop(thread, top);
                nargs = push();
            },
            error, false, &outOfMemory)) {
        resumeForWait(thread, nargs);
        return;
    }
    // At the heap's cap the values can't be made: the call fails in its
    // script with the error a full heap gives, as an allocation of its own
    // would, and a pcall around it returns. That text is made with the
    // state, so handing it over allocates nothing.
    lua_settop(thread, top);
    if (outOfMemory && tryHostCall(
                           [&](lua_State*) {
                               lua_checkstack(thread, 2);
                               lua_pushboolean(thread, false);
                               lua_pushstring(thread, kOutOfMemoryText);
                           },
                           error)) {
        resumeForWait(thread, 2);
        return;
    }
    lua_settop(thread, top);
    noteRefused(what, "times", error);
    if (!stepping)
        writeRefused();
    closeThread(thread);
}

namespace {

// Any non-null thread data marks a named thread.
char namedThreadMark;

// coroutine.running(): the running thread, or nil on the main state.
int runningThread(lua_State* L)
{
    if (lua_pushthread(L)) {
        lua_pushnil(L);
        return 1;
    }
    lua_setthreaddata(L, &namedThreadMark);
    return 1;
}

} // namespace

void registerThreadNaming(lua_State* L)
{
    lua_getglobal(L, "coroutine");
    lua_pushcfunction(L, runningThread, "running");
    lua_setfield(L, -2, "running");
    lua_pop(L, 1);
}

bool threadWasNamed(lua_State* L)
{
    return lua_getthreaddata(L) != nullptr;
}
