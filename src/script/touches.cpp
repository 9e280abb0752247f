#include "script/script_runtime.h"

void ScriptRuntime::detectTouches()
{
    // Touches are not detected yet: Touched and TouchEnded handlers can be
    // connected but never fire.
}
