#include "script/easing.h"

#include <algorithm>
#include <cmath>

namespace {

enum Style { Linear, Sine, Quad, Cubic, Quart, Back, Bounce, Elastic };
enum Direction { In, Out };

constexpr float kPi = 3.14159265358979f;

// The rebound of a ball dropped from 1: four parabolic arcs, each a quarter
// of the height of the one before.
float bounceOut(float u)
{
    constexpr float k = 7.5625f;
    if (u < 1.0f / 2.75f)
        return k * u * u;
    if (u < 2.0f / 2.75f) {
        u -= 1.5f / 2.75f;
        return k * u * u + 0.75f;
    }
    if (u < 2.5f / 2.75f) {
        u -= 2.25f / 2.75f;
        return k * u * u + 0.9375f;
    }
    u -= 2.625f / 2.75f;
    return k * u * u + 0.984375f;
}

} // namespace

float easeIn(int style, float x)
{
    switch (style) {
    case Sine:
        return 1.0f - std::cos(x * kPi / 2.0f);
    case Quad:
        return x * x;
    case Cubic:
        return x * x * x;
    case Quart:
        return x * x * x * x;
    case Back:
        return x * x * (2.70158f * x - 1.70158f);
    case Bounce:
        return 1.0f - bounceOut(1.0f - x);
    case Elastic:
        if (x <= 0.0f || x >= 1.0f)
            return x;
        return -std::exp2(10.0f * x - 10.0f) * std::sin((10.0f * x - 10.75f) * 2.0f * kPi / 3.0f);
    default:
        return x;
    }
}

float ease(int style, int direction, float t)
{
    // NaN falls to 0 as well, so a curve never sees it.
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    if (direction == In)
        return easeIn(style, t);
    if (direction == Out)
        return 1.0f - easeIn(style, 1.0f - t);
    if (t < 0.5f)
        return easeIn(style, 2.0f * t) / 2.0f;
    return 1.0f - easeIn(style, 2.0f - 2.0f * t) / 2.0f;
}
