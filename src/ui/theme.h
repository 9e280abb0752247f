#pragma once

#include <imgui.h>

// The interface's fixed colours; screens name them by these words.
namespace palette {
inline const ImVec4 white {1.0f, 1.0f, 1.0f, 1.0f};
inline const ImVec4 muted {0.78f, 0.84f, 0.94f, 0.60f};
inline const ImVec4 darkOnAccent {0.03f, 0.10f, 0.09f, 1.0f};
inline const ImVec4 accent {0.22f, 0.86f, 0.68f, 1.0f};
inline const ImVec4 danger {0.95f, 0.30f, 0.37f, 1.0f};
inline const ImVec4 amber {1.0f, 0.72f, 0.25f, 1.0f};
inline const ImVec4 ghost {1.0f, 1.0f, 1.0f, 0.08f};
inline const ImVec4 card {0.055f, 0.075f, 0.115f, 0.78f};
inline const ImVec4 window {0.065f, 0.085f, 0.125f, 0.98f};
inline const ImVec4 sidebar {0.045f, 0.06f, 0.092f, 1.0f};
inline const ImVec4 border {1.0f, 1.0f, 1.0f, 0.07f};
}

// The colour with its alpha replaced.
inline ImVec4 withAlpha(const ImVec4& colour, float alpha)
{
    return {colour.x, colour.y, colour.z, alpha};
}

// Replaces the library's dark style with the client's look, before the
// style is scaled.
void applyTheme();
