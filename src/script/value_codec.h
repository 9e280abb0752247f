#pragma once

#include <cstdint>
#include <string>

struct lua_State;
class RuntimeCore;

// The binary value list of remote events, remote functions and data-store
// values: a count byte, then each value as a tag byte and its little-endian
// data. Network mode sends parts, players and enum items and turns other
// objects into nil; store mode keeps enum items only and fails on any other
// object. Every failure is reported by the result, never raised.

// Encodes stack slots first..last into `out` (replaced).
bool writeValues(lua_State* L, int first, int last, RuntimeCore* runtime, std::string& out, bool network);
// Appends one encoded value.
bool writeValue(lua_State* L, int index, RuntimeCore* runtime, std::string& out, int depth, bool network);

// A cursor over a payload being decoded.
struct ValueReader {
    const uint8_t* position = nullptr;
    const uint8_t* end = nullptr;
    int valuesRead = 0;
};

// Pushes the decoded values and returns their count; -1 (with the stack as it
// was) for a payload that is malformed or over a limit.
int readValues(lua_State* L, const std::string& payload, RuntimeCore* runtime);
// Decodes and pushes one value.
bool readValue(lua_State* L, ValueReader& reader, RuntimeCore* runtime, int depth);
