#pragma once

// Easing curves of tweens. Styles and directions are EasingStyle and
// EasingDirection Values; an unknown style is linear, an unknown direction
// InOut.

// The eased value of t, clamped to [0, 1] first.
float ease(int style, int direction, float t);
// The In curve of a style for t in [0, 1].
float easeIn(int style, float t);
