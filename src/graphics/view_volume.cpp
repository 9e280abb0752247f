#include "graphics/view_volume.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace {

// A distance past the plane this small may be the rounding of the GL's own
// arithmetic, not ours: keep the box.
constexpr float kRelativeMargin = 1e-4f;

} // namespace

ViewVolume::ViewVolume(const glm::mat4& viewProjection)
{
    // A clip-space point is kept when -w <= x, y, z <= w: each side is a
    // plane in the space the matrix reads, w's row plus or minus another's.
    const glm::mat4 rows = glm::transpose(viewProjection);
    for (int axis = 0; axis < 3; ++axis) {
        planes[size_t(axis * 2)] = rows[3] + rows[axis];
        planes[size_t(axis * 2 + 1)] = rows[3] - rows[axis];
    }
}

bool ViewVolume::mayContain(const glm::mat4& model) const
{
    const glm::vec3 centre(model[3]);
    for (const glm::vec4& plane : planes) {
        const glm::vec3 normal(plane);
        // How far the box reaches along the plane's normal from its centre:
        // the half extents of its three axes, each projected.
        const float reach = 0.5f * (std::abs(glm::dot(normal, glm::vec3(model[0]))) +
                                    std::abs(glm::dot(normal, glm::vec3(model[1]))) +
                                    std::abs(glm::dot(normal, glm::vec3(model[2]))));
        const float side = glm::dot(normal, centre) + plane.w;
        if (!std::isfinite(reach) || !std::isfinite(side))
            return true;
        const float margin = kRelativeMargin * (std::abs(side) + reach + std::abs(plane.w));
        if (side + reach < -margin)
            return false;
    }
    return true;
}
