#include "script/os_library.h"

#include <lua.h>
#include <lualib.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kIntLow = double(std::numeric_limits<int>::min());
constexpr double kIntHigh = double(std::numeric_limits<int>::max());

// The os.time fields and the values the library's int arithmetic takes
// without overflowing: years within a million of year 0, and months and days
// that don't count further than that; the time of day is summed in 64 bits,
// so any int will do there.
struct DateField {
    const char* key;
    double low;
    double high;
};

constexpr DateField kDateFields[] = {
    {"year", -1.0e6, 1.0e6},   {"month", -1.2e7, 1.2e7}, {"day", -3.66e8, 3.66e8},
    {"hour", kIntLow, kIntHigh}, {"min", kIntLow, kIntHigh}, {"sec", kIntLow, kIntHigh},
};

// Times os.date and os.difftime take, in seconds either side of 1970: the
// whole numbers a double holds exactly, some 285 million years, whose year
// still fits the library's int.
constexpr double kTimeLimit = 9007199254740992.0; // 2^53

// Runs the library's own function, kept as the upvalue, in this call's frame
// as if the script had called it: its errors still name the script's line,
// and its argument errors this function's name, which is its own.
int callLibrary(lua_State* L)
{
    const lua_CFunction library = lua_tocfunction(L, lua_upvalueindex(1));
    return library(L);
}

// The library reads numbers and numeric strings alike, so both are checked;
// other values are left to its own errors.
void checkTime(lua_State* L, int index)
{
    if (lua_isnumber(L, index) && !(std::fabs(lua_tonumber(L, index)) <= kTimeLimit))
        luaL_argerror(L, index, "time out-of-bounds");
}

int checkedTime(lua_State* L)
{
    if (lua_istable(L, 1)) {
        for (const DateField& field : kDateFields) {
            lua_rawgetfield(L, 1, field.key);
            if (lua_isnumber(L, -1)) {
                const double value = lua_tonumber(L, -1);
                if (!(value >= field.low && value <= field.high))
                    luaL_error(L, "field '%s' is out-of-bound", field.key);
            }
            lua_pop(L, 1);
        }
    }
    return callLibrary(L);
}

int checkedDate(lua_State* L)
{
    checkTime(L, 2);
    return callLibrary(L);
}

int checkedDifftime(lua_State* L)
{
    checkTime(L, 1);
    checkTime(L, 2);
    return callLibrary(L);
}

struct Guard {
    const char* name;
    lua_CFunction checked;
};

constexpr Guard kGuards[] = {
    {"time", checkedTime},
    {"date", checkedDate},
    {"difftime", checkedDifftime},
};

} // namespace

void guardOsLibrary(lua_State* L)
{
    lua_getglobal(L, "os");
    for (const Guard& guard : kGuards) {
        lua_getfield(L, -1, guard.name);
        // Named like the library's function, so argument errors read the same.
        lua_pushcclosure(L, guard.checked, guard.name, 1);
        lua_setfield(L, -2, guard.name);
    }
    lua_pop(L, 1);
}
