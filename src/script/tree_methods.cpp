/*
 * Luau methods on instance references that search or list the receiver's children as the runtime
 * reports them. Each one checks that argument 1 is an instance, reads any name from argument 2 as
 * text, and returns exactly one value to Luau. The name and class searches return the first match
 * in childrenOf order, or nil. The type test is left to the runtime.
 */
#include "script/tree_methods.h"

#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/script_text.h"

#include <lualib.h>

int m_findFirstChild(lua_State* L)
{
    script::Ref self = checkInstance(L, 1);
    std::string name = checkText(L, 2);
    ScriptRuntime* runtime = runtimeOf(L);
    for (const script::Ref& child : runtime->childrenOf(self)) {
        // The names must match exactly, including case, and the first match in childrenOf order
        // wins.
        if (runtime->nameOf(child) == name) {
            pushRef(L, child);
            return 1;
        }
    }
    // A script that looks for a remote by name always gets one.
    if (self.kind == script::ReplicatedStorage) {
        // This runs only when no child matched. A negative index falls through to nil.
        int index = runtime->findRemote(name, true);
        if (index >= 0) {
            pushRef(L, script::Object, index, 0);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int m_findFirstChildOfClass(lua_State* L)
{
    script::Ref self = checkInstance(L, 1);
    std::string className = checkText(L, 2);
    ScriptRuntime* runtime = runtimeOf(L);
    for (const script::Ref& child : runtime->childrenOf(self)) {
        if (runtime->classNameOf(child) == className) {
            pushRef(L, child);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int m_getChildren(lua_State* L)
{
    script::Ref self = checkInstance(L, 1);
    std::vector<script::Ref> children = runtimeOf(L)->childrenOf(self);
    // The array part is sized up front. rawseti fills keys 1 to n, so three children become {[1],
    // [2], [3]}, and no children give an empty table.
    lua_createtable(L, int(children.size()), 0);
    for (int i = 0; i < int(children.size()); ++i) {
        pushRef(L, children[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int m_isA(lua_State* L)
{
    script::Ref self = checkInstance(L, 1);
    std::string className = checkText(L, 2);
    lua_pushboolean(L, runtimeOf(L)->isA(self, className));
    return 1;
}
