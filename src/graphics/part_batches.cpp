#include "graphics/part_batches.h"

#include "graphics/part_meshes.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <limits>

namespace {

bool castsShadow(const Part& part)
{
    // A part nobody can see (a character's root box, its folder) would
    // otherwise darken what is around it.
    return !part.destroyed && !(part.transparency >= 1.0f);
}

bool isBlended(const Part& part) { return part.transparency > 0.0f; }

// The face texture drawn on the part's front, 0 for none. A head wears its
// own face when it has one; a face part that is no head always wears the
// default face.
unsigned int faceTextureOf(const Part& part, unsigned int defaultFace)
{
    const bool isHead = part.name == "Head";
    if (!isHead && !part.hasFace)
        return 0;
    return isHead && part.faceTexId != 0 ? part.faceTexId : defaultFace;
}

PartInstance instanceOf(const Part& part, unsigned int faceTexture)
{
    PartInstance instance;
    instance.model = partModelMatrix(part);
    instance.normalMatrix = glm::transpose(glm::inverse(glm::mat3(instance.model)));
    instance.colour = glm::vec4(part.color, part.transparency);
    instance.size = part.size;
    instance.reflectance = part.reflectance;
    instance.showsFace = faceTexture != 0 ? 1.0f : 0.0f;
    return instance;
}

struct Placed {
    const Part* part;
    PartMesh mesh;
    unsigned int face;
};

bool sameBatch(const PartBatch& batch, const Placed& placed, bool blended)
{
    return batch.mesh == placed.mesh && batch.faceTexture == placed.face && batch.blended == blended;
}

// Appends the parts in the order given, extending the last batch while the
// next part can share its draw.
void appendInOrder(const std::vector<Placed>& placed, bool blended, PartBatches& out)
{
    for (const Placed& next : placed) {
        if (out.batches.empty() || !sameBatch(out.batches.back(), next, blended))
            out.batches.push_back({next.mesh, next.face, blended, int(out.instances.size()), 0});
        out.instances.push_back(instanceOf(*next.part, next.face));
        ++out.batches.back().count;
    }
}

// Order among opaque parts only matters where two lie exactly in the same
// depth, so they are grouped; the sort is stable to keep list order within
// a group.
void sortIntoGroups(std::vector<Placed>& placed)
{
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.face < b.face;
    });
}

} // namespace

PartMesh meshForShape(int shape)
{
    switch (shape) {
    case PartShape::Ball:
        return PartMesh::Sphere;
    case PartShape::Wedge:
        return PartMesh::Wedge;
    default:
        return PartMesh::Cube;
    }
}

void collectShadowBatches(const std::deque<Part>& parts, PartBatches& out)
{
    out.instances.clear();
    out.batches.clear();
    std::vector<Placed> placed;
    placed.reserve(parts.size());
    for (const Part& part : parts)
        if (castsShadow(part))
            placed.push_back({&part, meshForShape(part.shape), 0});
    sortIntoGroups(placed);
    appendInOrder(placed, false, out);
}

void collectMainBatches(const std::deque<Part>& parts, const glm::vec3& eye, unsigned int defaultFace,
                        PartBatches& out)
{
    out.instances.clear();
    out.batches.clear();
    std::vector<Placed> opaque, blended;
    opaque.reserve(parts.size());
    for (const Part& part : parts) {
        if (part.destroyed)
            continue;
        (isBlended(part) ? blended : opaque).push_back({&part, meshForShape(part.shape), faceTextureOf(part, defaultFace)});
    }
    sortIntoGroups(opaque);
    appendInOrder(opaque, false, out);

    // A part placed at a non-finite position sorts as the farthest: a NaN
    // key would break the ordering the sort relies on.
    auto distance = [&eye](const Placed& placed) {
        const glm::vec3 offset = placed.part->position - eye;
        const float squared = glm::dot(offset, offset);
        return std::isfinite(squared) ? squared : std::numeric_limits<float>::max();
    };
    std::stable_sort(blended.begin(), blended.end(),
                     [&](const Placed& a, const Placed& b) { return distance(a) > distance(b); });
    appendInOrder(blended, true, out);
}
