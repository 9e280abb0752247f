#pragma once

#include "script/instance_record.h"
#include "script/script_refs.h"

#include <string>
#include <vector>

struct lua_State;
class RuntimeCore;

// The sending methods of RemoteEvent and RemoteFunction objects: argument 1
// is the remote, the rest are the values sent. Each raises on the wrong side
// and for values the codec can't send. InvokeServer yields until the reply
// and returns its values, or raises the server's error text.
int fireServer(lua_State* L);
int fireAllClients(lua_State* L);
int fireClient(lua_State* L);
int invokeServer(lua_State* L);

// The members of remotes beyond their events: pushes the member and returns
// true, or returns false for any other key. The setter takes the value at
// stack slot 3 and returns false for keys it doesn't know.
// The methods pushRemoteMember hands out.
std::vector<NativeMethod> remoteMethods();
bool pushRemoteMember(lua_State* L, const InstanceRecord& record, const std::string& key);
bool setRemoteMember(lua_State* L, RuntimeCore* runtime, InstanceRecord& record, const std::string& key);
