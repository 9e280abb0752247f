#include "script/run_time_limit.h"

#include "platform/game_clock.h"
#include "script/runtime_core.h"

#include <lualib.h>

double nowSeconds()
{
    return gameClockSeconds();
}

void scriptInterrupt(lua_State* L, int gc)
{
    if (gc >= 0)
        return;
    RuntimeCore* runtime = runtimeOf(L);
    if (runtime->resumeDepth == 0)
        return;
    if (runtime->overBudgetDepth == 0) {
        const double now = nowSeconds();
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
