#include "ui/interface_setup.h"

#include "platform/log_lines.h"
#include "ui/fonts.h"
#include "ui/theme.h"
#include "ui/ui_scale.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

namespace {
constexpr const char* kSettingsFile = "runtime/client/imgui.ini";
}

float startInterface(GLFWwindow* window)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = kSettingsFile;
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

    // Callbacks installed before this point (the cursor callback) keep
    // receiving events: the back end chains to them.
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 330");
    logLine("ImGui Initialized.");
    return uiScale;
}

void beginInterfaceFrame()
{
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
    return true;
}
