#include "script/script_runtime.h"

void ScriptRuntime::detectTouches()
{
    // Nothing can listen to Touched yet, so no part is examined.
}
