#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

// Numbers from the server, scripts or the network can be NaN or infinite;
// these tell the places that feed the simulation, drawing and sound whether
// to accept them.
inline bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool isFinite(const glm::quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Plain numbers as a message or a script hands them over, checked together.
template <typename... Numbers>
bool allFinite(Numbers... numbers)
{
    return (std::isfinite(numbers) && ...);
}

// Into [low, high], NaN taking the low end: std::clamp would hand NaN on.
template <typename Number>
Number clampedOrLow(Number value, Number low, Number high)
{
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

// Truncated toward zero; values outside int (and NaN) are pinned first, as the
// conversion of those is undefined.
inline int truncatedToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
