#include "ui/string_input.h"

namespace {

// The library edits a plain buffer and asks for more room through this
// callback; the string is resized and the buffer pointer handed back.
int growString(ImGuiInputTextCallbackData* data)
{
    if (data->EventFlag != ImGuiInputTextFlags_CallbackResize)
        return 0;
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<size_t>(data->BufTextLen));
    data->Buf = text->data();
    return 0;
}

}

bool inputTextWithHint(const char* label, const char* hint, std::string* text, ImGuiInputTextFlags flags)
{
    flags |= ImGuiInputTextFlags_CallbackResize;
    return ImGui::InputTextWithHint(label, hint, text->data(), text->capacity() + 1, flags, growString, text);
}
