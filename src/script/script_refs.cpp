/*
 * Turns object references into tagged Luau userdata and back, and hands out native methods as
 * cached closures. Each push of a kind that refKeepsRecord picks reports one made reference to the
 * runtime, and the destructor registerRefCollector installs reports one collected reference
 * through the same test, so the two counts pair up per kind and id. Method closures live in the
 * runtime's methodRefs, pinned by registry refs.
 */
#include "script/script_refs.h"

#include "script/runtime_core.h"

#include <lualib.h>

namespace {
constexpr const char* kInstanceMetatable = "Instance";
}

void pushRef(lua_State* L, int kind, int id, int sub)
{
    // The tag's metatable is the registry's "Instance" (registerInstanceMetatable).
    auto* ref = static_cast<script::Ref*>(lua_newuserdatataggedwithmetatable(L, sizeof(script::Ref), kInstanceTag));
    *ref = {kind, id, sub};
    if (refKeepsRecord(kind, sub))
        runtimeOf(L)->recordRefMade(kind, id);
}

void pushRef(lua_State* L, const script::Ref& ref)
{
    pushRef(L, ref.kind, ref.id, ref.sub);
}

namespace {

// Runs inside a collection: it may only count.
void refCollected(lua_State* L, void* data)
{
    const auto* ref = static_cast<const script::Ref*>(data);
    if (refKeepsRecord(ref->kind, ref->sub))
        runtimeOf(L)->recordRefCollected(ref->kind, ref->id);
}

} // namespace

void registerRefCollector(lua_State* L)
{
    lua_setuserdatadtor(L, kInstanceTag, refCollected);
}

bool isUserdataOf(lua_State* L, int index, const char* typeName)
{
    // lua_getmetatable pushes only when there is a metatable, so the early return leaves the stack
    // unchanged; otherwise both pushed tables are popped below.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return false;
    luaL_getmetatable(L, typeName);
    bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

script::Ref* toRef(lua_State* L, int index)
{
    return static_cast<script::Ref*>(lua_touserdatatagged(L, index, kInstanceTag));
}

script::Ref checkInstance(lua_State* L, int index)
{
    script::Ref* ref = toRef(L, index);
    // luaL_typeerror raises and never returns, so the dereference below is reached only with a
    // real reference.
    if (!ref)
        luaL_typeerror(L, index, kInstanceMetatable);
    return *ref;
}

script::Ref checkInstanceOf(lua_State* L, int index, int kind, const char* typeName)
{
    script::Ref* ref = toRef(L, index);
    if (!ref || ref->kind != kind)
        luaL_typeerror(L, index, typeName);
    return *ref;
}

int pushMethod(lua_State* L, lua_CFunction function, const char* name, lua_Continuation continuation)
{
    std::map<std::pair<lua_CFunction, const char*>, int>& methods = runtimeOf(L)->methodRefs;
    // The key compares the name's pointer, not its text: the same name from another string literal
    // makes and pins a second closure.
    auto method = methods.find({function, name});
    if (method != methods.end()) {
        lua_getref(L, method->second);
        return 1;
    }
    lua_pushcclosurek(L, function, name, 0, continuation);
    methods[{function, name}] = lua_ref(L, -1);
    return 1;
}

void makeMethodClosures(lua_State* L, std::span<const NativeMethod> methods)
{
    for (const NativeMethod& method : methods) {
        pushMethod(L, method.function, method.name, method.continuation);
        // Drops the closure pushMethod left on the stack; the registry ref keeps it alive.
        lua_pop(L, 1);
    }
}

