#include "ui/fonts.h"

#include "ui/interface_state.h"

#include <imgui.h>
#include <string>

namespace {

constexpr float kFontPixels = 17.0f;
constexpr const char* kRegularFile = "DejaVuSans.ttf";
constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";

// Glyphs are rasterised on demand at each size drawn, so no glyph ranges are
// given: Vietnamese letters come in as they are first shown.
ImFont* addFontFile(const std::string& path)
{
    ImFontConfig config;
    config.Flags |= ImFontFlags_NoLoadError;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(path.c_str(), kFontPixels, &config);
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
    interfaceState.boldFont = addFontFile(base + kBoldFile);
}
