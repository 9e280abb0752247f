#pragma once

#include <cstdint>

struct lua_State;

// How a tween runs: 24 bytes, stored as the script value itself.
struct TweenInfo {
    float time = 1.0f;
    int32_t easingStyle = 2;     // Quad
    int32_t easingDirection = 1; // Out
    int32_t repeatCount = 0;     // negative repeats for ever
    uint8_t reverses = 0;
    uint8_t padding[3] = {0, 0, 0};
    float delayTime = 0.0f;
};

static_assert(sizeof(TweenInfo) == 24);

void pushTweenInfo(lua_State* L, const TweenInfo& info);
// A copy of the TweenInfo at a stack index; anything else raises the
// argument-type error.
TweenInfo checkTweenInfo(lua_State* L, int index);

// The metamethod into the metatable on top of the stack and TweenInfo.new
// into the global table on top.
void addTweenInfoMetamethods(lua_State* L);
void addTweenInfoConstructors(lua_State* L);
