/*
 * Uses the larger of a size-based scale and a density-based scale, clamped to [1, 1.85].
 */
#include "ui/ui_scale.h"

#include <algorithm>
#include <cmath>

float computeUiScale(int width, int height, float contentScaleX, float contentScaleY)
{
    // For example, 2560x1440 gives sqrt(max(2, 2)) ≈ 1.41. A zero or negative size counts as 1.
    float bySize = std::sqrt(std::max(std::max(height, 1) / 720.0f, std::max(width, 1) / 1280.0f));
    float byDensity = std::max(contentScaleX, contentScaleY);
    return std::clamp(std::max(bySize, byDensity), 1.0f, 1.85f);
}
