#include "ui/fonts.h"

#include <algorithm>
#include <fstream>
#include <imgui.h>
#include <imgui_internal.h>
#include <iterator>
#include <string>
#include <vector>

ImFont* boldFont = nullptr;

namespace {

constexpr float kFontPixels = 17.0f;
constexpr const char* kRegularFile = "DejaVuSans.ttf";
constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";

// Sizes of the sized pushes still in force, innermost last.
std::vector<float> sizeStack;

// The atlas asserts on a file it cannot open, so the file is read here and
// handed over in memory; a missing file simply gives null.
ImFont* addFontFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    std::vector<char> bytes {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        return nullptr;
    ImGuiIO& io = ImGui::GetIO();
    // The atlas frees the data with the library's allocator.
    void* data = IM_ALLOC(bytes.size());
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
    ImFontConfig config;
    std::string name = path.substr(path.find_last_of('/') + 1);
    ImFormatString(config.Name, IM_ARRAYSIZE(config.Name), "%s, %.0fpx", name.c_str(), kFontPixels);
    // Vietnamese needs its accented letters baked into the atlas.
    return io.Fonts->AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), kFontPixels, &config,
                                          io.Fonts->GetGlyphRangesVietnamese());
}

void applyBaseSize(float baseSize)
{
    ImGuiContext& g = *GImGui;
    g.FontBaseSize = std::max(1.0f, baseSize);
    g.FontSize = g.CurrentWindow ? g.CurrentWindow->CalcFontSize() : 0.0f;
    g.DrawListSharedData.FontSize = g.FontSize;
}

}

void loadFonts()
{
    loadFontsFrom(kFontFolder);
}

void loadFontsFrom(const char* folder)
{
    std::string base = folder;
    if (addFontFile(base + kRegularFile) == nullptr)
        ImGui::GetIO().Fonts->AddFontDefault();
    boldFont = addFontFile(base + kBoldFile);
}

float currentFontSize()
{
    ImGuiContext& g = *GImGui;
    return g.FontBaseSize / g.IO.FontGlobalScale;
}

void pushSizedFont(ImFont* font, float size)
{
    ImGui::PushFont(font != nullptr ? font : ImGui::GetFont());
    sizeStack.push_back(size);
    applyBaseSize(size * ImGui::GetIO().FontGlobalScale);
}

void popSizedFont()
{
    ImGui::PopFont();
    if (!sizeStack.empty())
        sizeStack.pop_back();
    // PopFont gave the outer font its natural size; an outer sized push
    // wants its own size back.
    if (!sizeStack.empty())
        applyBaseSize(sizeStack.back() * ImGui::GetIO().FontGlobalScale);
}
