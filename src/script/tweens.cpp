#include "script/script_runtime.h"

void ScriptRuntime::stepTweens(float)
{
    // No tween can be created yet, so there is nothing to advance.
}
