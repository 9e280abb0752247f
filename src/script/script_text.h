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

// Raises the text at a stack slot (a string, byte for byte, or "" for any
// other value) as an error at the line of the script that called the
// running native function: a reply's or an answer's error text.
[[noreturn]] void raiseTextAtCaller(lua_State* L, int index);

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
