/*
 * Sets each native function as a field of the table on top of the stack; lua_setfield pops each
 * closure, and no closure has upvalues.
 */
#include "script/function_fields.h"

void setFunctionFields(lua_State* L, std::initializer_list<NamedFunction> functions)
{
    for (const NamedFunction& entry : functions) {
        lua_pushcclosurek(L, entry.function, entry.name, 0, entry.continuation);
        lua_setfield(L, -2, entry.name);
    }
}
