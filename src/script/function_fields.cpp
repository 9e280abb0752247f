#include "script/function_fields.h"

void setFunctionFields(lua_State* L, std::initializer_list<NamedFunction> functions)
{
    for (const NamedFunction& entry : functions) {
        lua_pushcfunction(L, entry.function, entry.name);
        lua_setfield(L, -2, entry.name);
    }
}
