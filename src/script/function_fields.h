#pragma once

#include <initializer_list>

#include <lua.h>

struct NamedFunction {
    const char* name;
    lua_CFunction function;
};

// Sets native functions as fields of the table on top of the stack, each
// named for tracebacks after its field.
void setFunctionFields(lua_State* L, std::initializer_list<NamedFunction> functions);
