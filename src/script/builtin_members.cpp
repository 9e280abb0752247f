// The members of the built-in kinds. Only GetService, their events and the
// members of signals and connections are offered so far; every other key goes on to
// the receiver's children, and sets fail with each kind's own error.
#include "script/builtin_members.h"

#include "script/event_members.h"
#include "script/object_resolvers.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/service_methods.h"

#include <lualib.h>

bool pushBuiltinMember(lua_State* L, ScriptRuntime* runtime, const script::Ref& ref, const std::string& key)
{
    if (ref.kind == script::DataModel && key == "GetService")
        return pushMethod(L, m_getService, "GetService");
    return pushEventMember(L, runtime, ref, key);
}

void setPartProperty(lua_State* L, ScriptRuntime*, int partIndex, const std::string& key)
{
    partOf(L, partIndex);
    luaL_error(L, "%s is not a settable property of Part", key.c_str());
}

// Teams are the server's to change, and this program runs only client
// runtimes.
void setPlayerProperty(lua_State* L, ScriptRuntime*, int playerId, const std::string&)
{
    playerOf(L, playerId);
    luaL_error(L, "teams can only be changed by server Scripts");
}

void setHumanoidProperty(lua_State* L, ScriptRuntime*, int playerId, const std::string& key)
{
    playerOf(L, playerId);
    luaL_error(L, "%s is not a settable property of Humanoid", key.c_str());
}

// Characters move on the server, which would undo a client's move anyway.
void setRootPartProperty(lua_State* L, ScriptRuntime*, int playerId, const std::string&)
{
    playerOf(L, playerId);
    luaL_error(L, "move characters from a server Script (the server undoes moves made on the client)");
}
