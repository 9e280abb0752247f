/*
 * Wraps with fmod, which keeps the sign, then shifts once by 360: 530 gives 170, and -200 gives
 * 160.
 */
#include "world/normalize_angle.h"

#include <cmath>

float normalizeAngle(float degrees)
{
    if (!std::isfinite(degrees))
        return 0.0f;
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped > 180.0f)
        wrapped -= 360.0f;
    else if (wrapped < -180.0f)
        wrapped += 360.0f;
    return wrapped;
}
