#pragma once

#include <imgui.h>
#include <string>

// A text field editing a std::string in place, growing it as the user types.
// Returns true in the frames the text changed, like the library's own fields.
bool inputTextWithHint(const char* label, const char* hint, std::string* text, ImGuiInputTextFlags flags = 0);
