#pragma once

struct lua_State;

// TweenService:Create(target, tweenInfo, goals): a stopped Tween of a part or
// a script-created object.
int m_tweenCreate(lua_State* L);
// tween:Play(): reads the start values now and runs from the beginning.
int m_tweenPlay(lua_State* L);
// tween:Cancel() and tween:Pause(): stop a playing tween; Completed fires
// with Cancelled. There is no paused state to resume from.
int m_tweenCancel(lua_State* L);
