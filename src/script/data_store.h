#pragma once

#include <string>

struct lua_State;

// DataStoreService:GetDataStore(name): names a store; works on the client too.
int m_getDataStore(lua_State* L);

// helpers.dataRequest(op, store, key [, value]): the native half of the
// data-store methods. Hands the request to the host and yields until `step`
// finds its result ready.
int l_dataRequest(lua_State* L);

// Stored values travel as lower-case hex text, high nibble first.
std::string hexEncode(const std::string& bytes);
// False for an odd length or any character outside 0-9 and a-f.
bool hexDecode(const std::string& text, std::string& bytes);
