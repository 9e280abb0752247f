#pragma once

// The frame loop's own keys, once per frame after the interface frame has
// begun: each press of F3 switches the debug overlay, a press of Escape ends
// a mouse-look drag.
void handleFrameKeys();
