#include "script/script_limits.h"

#include "platform/close_request.h"
#include "platform/game_clock.h"
#include "script/runtime_core.h"
#include "script/script_state.h"

#include <lualib.h>

#include <cstdlib>

//-----------------------------------------------------------------------------
// [SECTION] Heap
//-----------------------------------------------------------------------------

void* scriptAlloc(void* counter, void* block, size_t oldSize, size_t newSize)
{
    uint64_t& bytes = *static_cast<uint64_t*>(counter);
    if (newSize == 0) {
        if (block) {
            std::free(block);
            bytes -= oldSize;
        }
        return nullptr;
    }
    // Unsigned arithmetic: a shrink wraps the delta, and the sum still comes
    // out as the smaller total.
    uint64_t delta = uint64_t(newSize) - (block ? uint64_t(oldSize) : 0);
    const bool shrink = block && newSize <= oldSize;
    if (!shrink && (newSize > kScriptHeapLimit || bytes + delta > kScriptHeapLimit)) {
        scriptState.scriptHeapRefused = true;
        return nullptr;
    }
    void* resized = std::realloc(block, newSize);
    if (!resized)
        return nullptr;
    bytes += delta;
    return resized;
}

uint64_t heapTextBytes(const std::string& text)
{
    // A string's own buffer is in use when its capacity is that of the
    // empty string.
    static const size_t inlineCapacity = std::string().capacity();
    return text.capacity() > inlineCapacity ? text.capacity() + 1 + kHostAllocationOverhead : 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Run time
//-----------------------------------------------------------------------------

double nowSeconds()
{
    // Read at every call, return and loop turn of running script code: a
    // full reading would cost more than the instructions it watches, and
    // the limits are seconds long.
    return coarseGameClockSeconds();
}

void scriptInterrupt(lua_State* L, int gc)
{
    if (gc >= 0)
        return;
    RuntimeCore* runtime = runtimeOf(L);
    // Only the host's own work runs on the main state; script code it would
    // reach there (a conversion that belongs on a script's thread, see
    // runAsScriptCode) is refused at its first call, return or loop instead
    // of running outside every limit.
    if (L == runtime->luaState && runtime->mainStateSealed)
        luaL_error(L, "script code can't run outside a script's thread");
    if (runtime->resumeDepth == 0)
        return;
    if (runtime->overBudgetDepth == 0) {
        const double now = nowSeconds();
        if (runtime->runStartPending) {
            runtime->outermostStart = runtime->resumeStart = now;
            runtime->runStartPending = false;
            return;
        }
        if (closeRequested()) {
            // The client is about to go, and with it the runtime: nothing
            // started by the host may hold the frame in which it would.
            runtime->overBudgetDepth = 1;
            luaL_error(L, "script stopped: the client is closing");
        }
        if (now - runtime->outermostStart > kOutermostResumeLimitSeconds)
            runtime->overBudgetDepth = 1; // everything started by the host ends
        else if (now - runtime->resumeStart > kRunTimeLimitSeconds)
            runtime->overBudgetDepth = runtime->resumeDepth;
        else
            return;
    }
    // Stay over until the resume that overran returns: a pcall in the script
    // would otherwise catch the error and loop on.
    luaL_error(L, "script ran for over %g second(s) without yielding; add task.wait() inside long loops",
               kRunTimeLimitSeconds);
}
