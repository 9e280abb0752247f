#include "ui/interface_setup.h"

#include "platform/log_lines.h"
#include "platform/private_files.h"
#include "ui/debug_overlay.h"
#include "ui/fonts.h"
#include "ui/interface_state.h"
#include "ui/key_edges.h"
#include "ui/theme.h"
#include "web/runtime_environment.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

namespace {

// The interface library's window positions and sizes, in the runtime folder.
// A few hundred bytes a window: the cap is generous for every window the
// client and its scripts open, and keeps a planted huge file unread.
constexpr const char* kSettingsFile = "imgui.ini";
constexpr size_t kMaxSettingsBytes = 1024 * 1024;

// The library would read and write its file itself, through whatever link
// stands in its place; it hands the text over instead, the file is read as
// readRegularFile reads and replaced in one step.
void loadInterfaceSettings()
{
    std::string text, error;
    if (readRegularFile(runtimeFile(kSettingsFile), kMaxSettingsBytes, text, error))
        ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    else if (!error.empty())
        logLine("WARNING: ", error);
}

}

void saveInterfaceSettings()
{
    ImGuiIO& io = ImGui::GetIO();
    io.WantSaveIniSettings = false;
    FileInFolder file = runtimeFile(kSettingsFile);
    if (file.empty())
        return;
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    std::string error;
    if (size > kMaxSettingsBytes)
        logErrorLine("WARNING: Not writing ", file.shown, ": the window settings pass ", kMaxSettingsBytes, " bytes.");
    else if (!writeFileAtomically(file, std::string(text, size), 0644, error))
        logErrorLine("WARNING: ", error);
}

float startInterface(GLFWwindow* window)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    addDebugOverlaySettings();
    loadInterfaceSettings();
    ImGui::StyleColorsDark();
    applyTheme();
    loadFonts();

    int width = 0, height = 0;
    float xs = 1.0f, ys = 1.0f;
    glfwGetWindowSize(window, &width, &height);
    glfwGetWindowContentScale(window, &xs, &ys);
    float uiScale = computeUiScale(width, height, xs, ys);
    ImGui::GetStyle().ScaleAllSizes(uiScale);
    ImGui::GetStyle().FontScaleMain = uiScale;

    // The back end installs its own GLFW callbacks. Ones installed before
    // this point (the cursor callback) keep receiving every event: the back
    // end calls them first. A callback set later has to call the back end's
    // (ImGui_ImplGlfw_KeyCallback and its siblings) itself, as the key edge
    // recorder's does.
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    installKeyEdgeCallback(window);
    ImGui_ImplOpenGL3_Init("#version 330");
    logLine("ImGui Initialized.");
    return uiScale;
}

void stopInterface()
{
    saveInterfaceSettings();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    interfaceState.boldFont = nullptr;
    clearKeyEdges();
}

void beginInterfaceFrame()
{
    takeFrameKeyEdges();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
}

bool renderInterfaceFrame()
{
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr)
        return false;
    ImGui_ImplOpenGL3_RenderDrawData(data);
    if (ImGui::GetIO().WantSaveIniSettings)
        saveInterfaceSettings();
    return true;
}

float computeUiScale(int width, int height, float contentScaleX, float contentScaleY)
{
    float bySize = std::sqrt(std::max(std::max(height, 1) / 720.0f, std::max(width, 1) / 1280.0f));
    float byDensity = std::max(contentScaleX, contentScaleY);
    return std::clamp(std::max(bySize, byDensity), 1.0f, 1.85f);
}
