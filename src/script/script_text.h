#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct lua_State;

// Strings between scripts and the runtime, byte for byte (zero bytes
// included).
void pushText(lua_State* L, const std::string& text);
std::string checkText(lua_State* L, int index);

// Raises `message` with the position of the function `level` calls up, for
// natives run under helper functions whose own lines mean nothing to the
// script's author.
[[noreturn]] void raiseAtLevel(lua_State* L, int level, const char* message);

// Names are short: eight bytes at a time costs less than a library call.
inline bool sameText(std::string_view a, std::string_view b)
{
    const size_t size = a.size();
    if (size != b.size())
        return false;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t left, right;
        std::memcpy(&left, a.data() + i, 8);
        std::memcpy(&right, b.data() + i, 8);
        if (left != right)
            return false;
    }
    for (; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}
