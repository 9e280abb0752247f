#include "ui/fonts.h"

#include "platform/log_lines.h"
#include "platform/process_paths.h"
#include "ui/interface_state.h"

#include <imgui.h>

namespace {

constexpr float kFontPixels = 17.0f;
constexpr const char* kRegularFile = "DejaVuSans.ttf";
constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";

// Glyphs are rasterised on demand at each size drawn, so no glyph ranges are
// given: Vietnamese letters come in as they are first shown.
ImFont* addFontFile(const std::string& path)
{
    ImFontConfig config;
    // With this flag a missing or unreadable file makes the add return null instead of raising an
    // error, so the folder loop can move on to the next folder.
    config.Flags |= ImFontFlags_NoLoadError;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(path.c_str(), kFontPixels, &config);
}

// The first of `folders` from which `file` loads; its font and folder.
ImFont* addFirstFound(const std::vector<std::string>& folders, const char* file, std::string& folderUsed)
{
    for (const std::string& folder : folders) {
        if (ImFont* font = addFontFile(folder + file)) {
            folderUsed = folder;
            return font;
        }
    }
    return nullptr;
}

}

std::vector<std::string> fontFolders()
{
    std::vector<std::string> folders;
    std::string executable = executablePath();
    if (!executable.empty())
        folders.push_back(folderOfPath(executable) + "/fonts/");
    folders.push_back(kSystemFontFolder);
    return folders;
}

std::string loadFontsFrom(const std::vector<std::string>& folders)
{
    std::string regularFolder, boldFolder;
    if (addFirstFound(folders, kRegularFile, regularFolder) == nullptr) {
        std::string looked;
        for (const std::string& folder : folders)
            looked += (looked.empty() ? "" : ", ") + folder;
        logErrorLine("WARNING: ", kRegularFile, " is in none of ", looked,
                     "; the built-in font stands in and shows Vietnamese letters as '?'.");
        ImGui::GetIO().Fonts->AddFontDefault();
    } else {
        logLine("Interface fonts from ", regularFolder);
    }
    // Unlike the regular font, a missing bold file gets no fallback and no warning: boldFont is
    // simply left null.
    interfaceState.boldFont = addFirstFound(folders, kBoldFile, boldFolder);
    return regularFolder;
}

void loadFonts()
{
    loadFontsFrom(fontFolders());
}
