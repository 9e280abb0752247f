#include "script/value_codec.h"

// Nothing can be encoded or decoded yet: every payload is refused, which the
// callers already handle as values that can't be sent or read.
bool writeValues(lua_State*, int, int, ScriptRuntime*, std::string& out, bool)
{
    out.clear();
    return false;
}

int readValues(lua_State*, const std::string&, ScriptRuntime*)
{
    return -1;
}
