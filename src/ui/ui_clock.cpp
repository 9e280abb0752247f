/*
 * Reads the interface clock and returns 0 when no interface context exists yet.
 */
#include "ui/ui_clock.h"

#include <imgui.h>

double uiClockSeconds()
{
    return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0;
}
