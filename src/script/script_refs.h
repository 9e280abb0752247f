#pragma once

#include "script/script_ref.h"

#include <lua.h>

#include <span>

// Every object reference a script receives is a fresh 12-byte userdata with
// the registry metatable "Instance"; scripts compare them with ==. They alone
// carry this userdata tag, so telling one apart is one integer compare.
constexpr int kInstanceTag = 1;

void pushRef(lua_State* L, int kind, int id, int sub);
void pushRef(lua_State* L, const script::Ref& ref);

// Has the collector report each freed reference to the runtime, which keeps
// a tween or a data store name while a reference names it.
void registerRefCollector(lua_State* L);

// The reference at a stack slot, or null when the value is no "Instance"
// userdata.
script::Ref* toRef(lua_State* L, int index);

// A copy of the reference at a stack slot; anything else raises Luau's
// argument type error naming "Instance".
script::Ref checkInstance(lua_State* L, int index);

// The same for a method's receiver, which must also be of one kind; a
// receiver of another kind raises the type error naming `typeName`.
script::Ref checkInstanceOf(lua_State* L, int index, int kind, const char* typeName);

// True when the value is a userdata whose metatable is the registry metatable
// of that name. Never raises.
bool isUserdataOf(lua_State* L, int index, const char* typeName);

// A native method without upvalues, named for tracebacks: the same closure
// each time for the same function and name, made with the continuation
// given the first time (what runs when a script resumes the method after it
// yielded). Returns 1.
int pushMethod(lua_State* L, lua_CFunction function, const char* name, lua_Continuation continuation = nullptr);

// A method as pushMethod hands it out.
struct NativeMethod {
    lua_CFunction function;
    const char* name;
    lua_Continuation continuation = nullptr;
};
// Makes each method's closure up front, as the runtime starts: a read made
// later allocates nothing. Made on first read instead, the methods that give
// memory back (Disconnect, Destroy, Cancel) would be refused at the heap cap,
// the one time they are needed most, and their memory held for good.
void makeMethodClosures(lua_State* L, std::span<const NativeMethod> methods);

