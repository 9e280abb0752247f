#pragma once

#include "script/output_line.h"

#include <string_view>

struct lua_State;

// print, warn, time and tick.
void registerOutputGlobals(lua_State* L);

// A warning from the running script, as warn writes it.
void warnAsScript(lua_State* L, std::string_view text);

// Every argument from 1 to the top as print shows it (__tostring applies),
// joined with tabs, appended to the line.
void joinArgs(lua_State* L, OutputLine& line);
