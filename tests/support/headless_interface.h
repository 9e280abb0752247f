#pragma once

// A real interface-library context without a window: frames are begun and
// rendered by hand, with the mouse, keys and clock set by the test. Enough
// for everything that builds windows and draw lists; nothing reaches a GPU.

#include "ui/fonts.h"
#include "ui/interface_state.h"
#include "ui/key_edges.h"
#include "ui/theme.h"

#include <functional>
#include <imgui.h>
#include <imgui_internal.h>

class HeadlessInterface {
public:
    explicit HeadlessInterface(ImVec2 display = {1280.0f, 720.0f}, bool withFonts = false)
    {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        clearKeyEdges();
        io.DisplaySize = display;
        io.DeltaTime = 1.0f / 60.0f;
        // Stands in for a renderer that uploads textures, so fonts are
        // rasterised at each size drawn as they are in the client.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        ImGui::StyleColorsDark();
        applyTheme();
        if (withFonts)
            loadFonts();
    }
    ~HeadlessInterface()
    {
        ImGui::DestroyContext(context_);
        interfaceState.boldFont = nullptr;
        clearKeyEdges();
    }
    HeadlessInterface(const HeadlessInterface&) = delete;
    HeadlessInterface& operator=(const HeadlessInterface&) = delete;

    // One whole frame around `body`.
    void frame(const std::function<void()>& body)
    {
        takeFrameKeyEdges();
        ImGui::NewFrame();
        body();
        ImGui::Render();
        acceptTextures();
    }
    // What a renderer does after drawing: takes up the textures the library
    // created or changed, and lets go of those it dropped.
    static void acceptTextures()
    {
        for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
            if (texture->Status == ImTextureStatus_WantDestroy) {
                texture->SetTexID(ImTextureID_Invalid);
                texture->SetStatus(ImTextureStatus_Destroyed);
            } else if (texture->Status != ImTextureStatus_OK) {
                texture->SetTexID(kFakeTextureBase + static_cast<ImTextureID>(texture->UniqueID));
                texture->SetStatus(ImTextureStatus_OK);
            }
        }
    }
    // Far from any texture id a test hands to the library itself.
    static constexpr ImTextureID kFakeTextureBase = 1u << 30;
    // A frame with the mouse at `position` and the left button as given.
    void frameWithMouse(ImVec2 position, bool leftDown, const std::function<void()>& body)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = position;
        io.MouseDown[0] = leftDown;
        frame(body);
    }
    // A key event, queued as the GLFW back end queues it and recorded as
    // the client's key callback records it.
    void setKey(ImGuiKey key, bool down)
    {
        ImGui::GetIO().AddKeyEvent(key, down);
        noteKeyEdge(key, down);
    }

    // Where the item `label` of window `windowName` lies: the mouse moves
    // down the window's middle a frame at a time and the hovered item is
    // watched. The centre of the item's hovered span, or (-1, -1) when the
    // item was never there.
    ImVec2 locate(const char* windowName, const char* label, const std::function<void()>& body)
    {
        // A new auto-sized window takes a few frames to find its size.
        for (int settle = 0; settle < 3; ++settle)
            frame(body);
        ImGuiWindow* window = ImGui::FindWindowByName(windowName);
        if (window == nullptr || !window->Active)
            return {-1.0f, -1.0f};
        ImGuiID id = ImHashStr(label, 0, window->ID);
        float x = window->Pos.x + window->Size.x / 2.0f;
        float top = window->Pos.y;
        float bottom = window->Pos.y + window->Size.y;
        float first = -1.0f, last = -1.0f;
        for (float y = top; y < bottom; y += 2.0f) {
            frameWithMouse({x, y}, false, body);
            if (ImGui::GetCurrentContext()->HoveredId == id) {
                first = first < 0.0f ? y : first;
                last = y;
            }
        }
        ImGui::GetIO().MousePos = {-1.0f, -1.0f};
        return first < 0.0f ? ImVec2(-1.0f, -1.0f) : ImVec2(x, (first + last) / 2.0f);
    }
    // A press of the left button at `point` over three frames.
    void click(ImVec2 point, const std::function<void()>& body)
    {
        frameWithMouse(point, false, body);
        frameWithMouse(point, true, body);
        frameWithMouse(point, false, body);
    }

private:
    ImGuiContext* context_ = nullptr;
};
