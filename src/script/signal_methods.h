#pragma once

struct lua_State;
class ScriptRuntime;

// signal:Connect(f): appends f to the signal's list and returns the
// Connection reference.
int m_connect(lua_State* L);
// connection:Disconnect(): releases the function and removes the connection;
// an unknown or already removed one is left alone.
int m_disconnect(lua_State* L);

// Whether any list still holds the connection.
bool connectionExists(const ScriptRuntime& runtime, int connectionId);
