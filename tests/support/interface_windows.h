#pragma once

#include <imgui.h>
#include <imgui_internal.h>
#include <string>

// The interface's first window whose name starts with `prefix` (child
// windows carry their parent's name and a suffix); null when there is none.
inline ImGuiWindow* windowNamed(const std::string& prefix)
{
    for (ImGuiWindow* window : GImGui->Windows)
        if (std::string(window->Name).rfind(prefix, 0) == 0)
            return window;
    return nullptr;
}
