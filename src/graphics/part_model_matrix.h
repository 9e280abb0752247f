#pragma once

#include "world/part.h"

#include <glm/mat4x4.hpp>

// Where a part's unit mesh goes: scaled to the part's size, turned by its
// Euler angles (X first, then Y, then Z, about fixed axes), then moved.
glm::mat4 partModelMatrix(const Part& part);
