#include "script/easing.h"

#include <algorithm>
#include <cmath>

namespace {

// The numbers are the items' values in the script enums, which scripts may
// pass unchecked: every switch keeps a fallback.
enum class Style { Linear, Sine, Quad, Cubic, Quart, Back, Bounce, Elastic };
enum class Direction { In, Out, InOut };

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
    switch (Style(style)) {
    case Style::Sine:
        return 1.0f - std::cos(x * kPi / 2.0f);
    case Style::Quad:
        return x * x;
    case Style::Cubic:
        return x * x * x;
    case Style::Quart:
        return x * x * x * x;
    case Style::Back:
        return x * x * (2.70158f * x - 1.70158f);
    case Style::Bounce:
        return 1.0f - bounceOut(1.0f - x);
    case Style::Elastic:
        if (x <= 0.0f || x >= 1.0f)
            return x;
        return -std::exp2(10.0f * x - 10.0f) * std::sin((10.0f * x - 10.75f) * 2.0f * kPi / 3.0f);
    case Style::Linear:
        return x;
    }
    return x;
}

float ease(int style, int direction, float t)
{
    // NaN falls to 0 as well, so a curve never sees it.
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    if (Direction(direction) == Direction::In)
        return easeIn(style, t);
    if (Direction(direction) == Direction::Out)
        return 1.0f - easeIn(style, 1.0f - t);
    if (t < 0.5f)
        return easeIn(style, 2.0f * t) / 2.0f;
    return 1.0f - easeIn(style, 2.0f - 2.0f * t) / 2.0f;
}
