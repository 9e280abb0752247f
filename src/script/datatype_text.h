#pragma once

#include <initializer_list>

struct lua_State;

// Pushes the components of a datatype as "%g" texts (after widening to double)
// joined by ", ", wrapped as the pattern asks: each '%' in the pattern takes
// the next component.
void pushComponentText(lua_State* L, const char* pattern, std::initializer_list<float> components);
