#pragma once

// The interface's scale, fixed at start-up: larger windows and high-density
// screens get larger text and widgets, within [1.0, 1.85].
float computeUiScale(int width, int height, float contentScaleX, float contentScaleY);
