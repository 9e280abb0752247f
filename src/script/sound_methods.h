#pragma once

struct lua_State;

// Sound:Play() and Sound:Stop() on a Sound object, and
// SoundService:PlayLocalSound(sound), which plays a Sound untracked on the
// client only.
int m_soundPlay(lua_State* L);
int m_soundStop(lua_State* L);
int m_playLocalSound(lua_State* L);
