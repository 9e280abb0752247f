#pragma once

#include <deque>
#include <glm/vec3.hpp>

struct Part;

// Where characters appear: 5 above the first spawn location part, or
// (0, 10, 0) without one.
glm::vec3 spawnPoint(const std::deque<Part>& parts);
