// The Luau build itself: the compiler and VM link, and errors unwind as C++
// exceptions, so native functions that raise still run their destructors.
#include <lua.h>
#include <luacode.h>
#include <lualib.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Guard's destructor sets this flag, and the test resets it before the run, so finding it true
// afterwards shows the error passed through raiseWithGuard's frame and ran its destructors.
bool guardDestroyed = false;

struct Guard {
    ~Guard() { guardDestroyed = true; }
};

// luaL_error does not return, so the `return 0` is never reached; the guard is destroyed only
// because the error unwinds this frame as a C++ exception.
int raiseWithGuard(lua_State* L)
{
    Guard guard;
    luaL_error(L, "raised from native code");
    return 0;
}

// Returns the loader's status if loading fails, otherwise lua_pcall's status with one result or
// the error message on top of the stack; the bytecode buffer is freed with std::free right after
// loading, whatever the status.
int runChunk(lua_State* L, const std::string& source)
{
    size_t size = 0;
    char* bytecode = luau_compile(source.data(), source.size(), nullptr, &size);
    int status = luau_load(L, "=test", bytecode, size, 0);
    std::free(bytecode);
    if (status != 0)
        return status;
    return lua_pcall(L, 0, 1, 0);
}

} // namespace

TEST(LuauBuild, CompilesAndRunsSource)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(runChunk(L, "local t = {} for i = 1, 10 do t[i] = i * i end return table.concat(t, ',')"), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "1,4,9,16,25,36,49,64,81,100");
    lua_close(L);
}

TEST(LuauBuild, ErrorsUnwindNativeFramesAsExceptions)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, raiseWithGuard, "raiseWithGuard");
    lua_setglobal(L, "raiseWithGuard");
    guardDestroyed = false;
    ASSERT_EQ(runChunk(L, "raiseWithGuard()"), LUA_ERRRUN);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("raised from native code"), std::string::npos);
    EXPECT_TRUE(guardDestroyed);
    lua_close(L);
}

TEST(LuauBuild, SyntaxErrorsComeBackFromTheLoader)
{
    lua_State* L = luaL_newstate();
    EXPECT_NE(runChunk(L, "local = 1"), LUA_OK);
    lua_close(L);
}
