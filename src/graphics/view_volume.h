#pragma once

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

// The space a projection keeps (a camera's frustum, the light's box), as the
// six planes of its clip volume, to leave out parts that cannot reach it.
class ViewVolume {
public:
    explicit ViewVolume(const glm::mat4& viewProjection);

    // False only when the unit box placed by `model` lies wholly outside
    // one plane. The test is the box's own (not a sphere's) but errs towards
    // true: a box that touches the volume, only just misses it, or whose
    // numbers are not finite (so the GL's own clipping decides, as it would
    // without this test) counts as inside.
    bool mayContain(const glm::mat4& model) const;

private:
    std::array<glm::vec4, 6> planes;
};
