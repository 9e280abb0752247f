#pragma once

struct lua_State;

// Puts checks in front of the time functions of Luau's os library. Their own
// arithmetic is done in int and time_t without range checks, so a script's
// huge date field or time (os.time{year = 2^40}) would overflow inside them;
// such a value raises a script error here instead. Called on the library
// before the state is sandboxed.
void guardOsLibrary(lua_State* L);
