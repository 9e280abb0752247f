#pragma once

// A real interface-library context without a window: frames are begun and
// rendered by hand, with the mouse, keys and clock set by the test. Enough
// for everything that builds windows and draw lists; nothing reaches a GPU.

#include "ui/fonts.h"
#include "ui/theme.h"

#include <functional>
#include <imgui.h>

class HeadlessInterface {
public:
    explicit HeadlessInterface(ImVec2 display = {1280.0f, 720.0f}, bool withFonts = false)
    {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = display;
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::StyleColorsDark();
        applyTheme();
        if (withFonts)
            loadFonts();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessInterface()
    {
        ImGui::DestroyContext(context_);
        boldFont = nullptr;
    }
    HeadlessInterface(const HeadlessInterface&) = delete;
    HeadlessInterface& operator=(const HeadlessInterface&) = delete;

    // One whole frame around `body`.
    void frame(const std::function<void()>& body)
    {
        ImGui::NewFrame();
        body();
        ImGui::Render();
    }
    // A frame with the mouse at `position` and the left button as given.
    void frameWithMouse(ImVec2 position, bool leftDown, const std::function<void()>& body)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = position;
        io.MouseDown[0] = leftDown;
        frame(body);
    }
    // Key state by GLFW key code, as the GLFW back end fills it.
    void setKey(int key, bool down) { ImGui::GetIO().KeysDown[key] = down; }

private:
    ImGuiContext* context_ = nullptr;
};
