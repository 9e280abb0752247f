// The four metamethods of object references. Member lookup order: the
// common members, then the kind's own, then the children by name, so a
// child called "Name" or "Parent" is reachable only through FindFirstChild.
#include "script/instance_metatable.h"

#include "script/builtin_members.h"
#include "script/enums.h"
#include "script/function_fields.h"
#include "script/object_properties.h"
#include "script/parent_access.h"
#include "script/part_properties.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/script_text.h"
#include "script/tree_methods.h"

#include <lualib.h>

using script::Ref;

namespace {

bool pushEnumItemMember(lua_State* L, const Ref& item, const std::string& key)
{
    if (key == "Name")
        pushText(L, enumItemName(item.sub, item.id));
    else if (key == "Value")
        lua_pushnumber(L, item.id);
    else if (key == "EnumType")
        pushText(L, enumTypeName(item.sub));
    else
        return false;
    return true;
}

bool pushInputObjectMember(lua_State* L, const Ref& input, const std::string& key)
{
    if (key == "KeyCode")
        pushEnumItem(L, KeyCode, input.id);
    else if (key == "UserInputType")
        pushEnumItem(L, UserInputType, input.sub);
    else
        return false;
    return true;
}

struct CommonMethod {
    const char* key;
    lua_CFunction function;
    const char* debugName;
};

const CommonMethod kCommonMethods[] = {
    {"FindFirstChild", m_findFirstChild, "FindFirstChild"},
    {"FindFirstChildOfClass", m_findFirstChildOfClass, "FindFirstChildOfClass"},
    {"FindFirstChildWhichIsA", m_findFirstChildOfClass, "FindFirstChildOfClass"},
    {"GetChildren", m_getChildren, "GetChildren"},
    {"IsA", m_isA, "IsA"},
};

bool pushCommonMember(lua_State* L, ScriptRuntime* runtime, const Ref& self, const std::string& key)
{
    if (key == "Name") {
        pushText(L, runtime->nameOf(self));
        return true;
    }
    if (key == "ClassName") {
        pushText(L, runtime->classNameOf(self));
        return true;
    }
    if (key == "Parent") {
        pushParent(L, runtime, self);
        return true;
    }
    if (key == "WaitForChild") {
        pushHelper(L, "waitForChild");
        return true;
    }
    for (const CommonMethod& method : kCommonMethods) {
        if (key == method.key) {
            pushMethod(L, method.function, method.debugName);
            return true;
        }
    }
    return false;
}

int instanceIndex(lua_State* L)
{
    const Ref self = checkInstance(L, 1);
    const std::string key = checkText(L, 2);
    ScriptRuntime* runtime = runtimeOf(L);

    if (self.kind == script::EnumItem) {
        if (!pushEnumItemMember(L, self, key))
            luaL_error(L, "%s is not a valid member of EnumItem", key.c_str());
        return 1;
    }
    if (self.kind == script::InputObject) {
        if (!pushInputObjectMember(L, self, key))
            luaL_error(L, "%s is not a valid member of InputObject", key.c_str());
        return 1;
    }
    if (pushCommonMember(L, runtime, self, key))
        return 1;
    bool member = self.kind == script::Object ? getObjectProperty(L, runtime, self, key)
                                              : pushBuiltinMember(L, runtime, self, key);
    if (member)
        return 1;
    for (const Ref& child : runtime->childrenOf(self)) {
        if (runtime->nameOf(child) == key) {
            pushRef(L, child);
            return 1;
        }
    }
    if (self.kind == script::ReplicatedStorage) {
        int remote = runtime->findRemote(key, true);
        if (remote >= 0) {
            pushRef(L, script::Object, remote, 0);
            return 1;
        }
    }
    luaL_error(L, "%s is not a valid member of %s", key.c_str(), runtime->classNameOf(self).c_str());
    return 0;
}

int instanceNewIndex(lua_State* L)
{
    const Ref self = checkInstance(L, 1);
    const std::string key = checkText(L, 2);
    ScriptRuntime* runtime = runtimeOf(L);

    switch (self.kind) {
    case script::Part:
        if (key == "Parent")
            setPartParent(L, runtime, self.id, 3);
        else
            setPartProperty(L, runtime, self.id, key);
        return 0;
    case script::Player:
        if (key == "Team" || key == "Neutral") {
            setPlayerProperty(L, runtime, self.id, key);
            return 0;
        }
        break;
    case script::Humanoid:
        setHumanoidProperty(L, runtime, self.id, key);
        return 0;
    case script::RootPart:
        if (key == "Position" || key == "CFrame") {
            setRootPartProperty(L, runtime, self.id, key);
            return 0;
        }
        break;
    case script::Object:
        setObjectProperty(L, runtime, self.id, key);
        return 0;
    default:
        break;
    }
    luaL_error(L, "cannot set %s on %s", key.c_str(), runtime->classNameOf(self).c_str());
    return 0;
}

int instanceEq(lua_State* L)
{
    lua_pushboolean(L, checkInstance(L, 1) == checkInstance(L, 2));
    return 1;
}

int instanceToString(lua_State* L)
{
    const Ref self = checkInstance(L, 1);
    if (self.kind == script::EnumItem) {
        std::string text = "Enum." + enumTypeName(self.sub) + "." + enumItemName(self.sub, self.id);
        pushText(L, text);
    } else {
        pushText(L, runtimeOf(L)->nameOf(self));
    }
    return 1;
}

} // namespace

void registerInstanceMetatable(lua_State* L)
{
    luaL_newmetatable(L, "Instance");
    lua_pushstring(L, "Instance");
    lua_setfield(L, -2, "__type");
    lua_pushstring(L, "The metatable is locked");
    lua_setfield(L, -2, "__metatable");
    setFunctionFields(L, {
                             {"__index", instanceIndex},
                             {"__newindex", instanceNewIndex},
                             {"__eq", instanceEq},
                             {"__tostring", instanceToString},
                         });
    lua_pop(L, 1);
}
