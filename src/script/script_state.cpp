#include "script/script_state.h"

ScriptState scriptState;

void resetScriptState()
{
    scriptState = ScriptState {};
}
