#pragma once

#include <initializer_list>

#include <lua.h>

struct NamedFunction {
    const char* name;
    lua_CFunction function;
    // What runs when a script resumes the function after it yielded.
    lua_Continuation continuation = nullptr;
};

// Sets native functions as fields of the table on top of the stack, each
// named for tracebacks after its field.
void setFunctionFields(lua_State* L, std::initializer_list<NamedFunction> functions);
