/*
 * Defines the one GraphicsState instance that the header declares extern.
 */
#include "graphics/graphics_state.h"

GraphicsState graphicsState;
