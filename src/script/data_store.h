#pragma once

#include <string>

struct lua_State;

// A request handed to the host's data-store backend. Values travel as the hex
// text of one encoded value.
struct DataStoreRequest {
    std::string op; // "get", "set" or "remove"
    std::string store;
    std::string key;
    std::string value; // "set" only
};

// ok with data = hex text of one value (empty: no value), or not ok with data
// = an error text for the script.
struct DataStoreResult {
    bool ok = false;
    std::string data;
};

// DataStoreService:GetDataStore(name): names a store; works on the client too.
int getDataStore(lua_State* L);

// The methods of a DataStore reference, with the continuation they share.
// Each hands its requests to the host's backend and yields until `step`
// finds each answer ready; UpdateAsync's transform runs as a call from the
// method, so it can't yield.
int getAsync(lua_State* L);
int setAsync(lua_State* L);
int removeAsync(lua_State* L);
int updateAsync(lua_State* L);
int incrementAsync(lua_State* L);
int dataStoreMethodContinued(lua_State* L, int status);

// Stored values travel as lower-case hex text, high nibble first.
std::string hexEncode(const std::string& bytes);
// False for an odd length or any character outside 0-9 and a-f.
bool hexDecode(const std::string& text, std::string& bytes);
