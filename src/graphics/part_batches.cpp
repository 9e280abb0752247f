#include "graphics/part_batches.h"

#include "graphics/part_meshes.h"
#include "graphics/view_volume.h"
#include "world/physics_body.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/vec2.hpp>
#include <limits>

namespace {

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

PartInstance instanceOf(const Part& part, const glm::mat4& model, unsigned int faceTexture)
{
    PartInstance instance;
    instance.model = model;
    instance.normalMatrix = glm::transpose(glm::inverse(glm::mat3(instance.model)));
    instance.colour = glm::vec4(part.color, part.transparency);
    instance.size = bodySize(part.size);
    instance.reflectance = part.reflectance;
    instance.showsFace = faceTexture != 0 ? 1.0f : 0.0f;
    return instance;
}

// Where a part may cover the screen: the rectangle around its box's
// corners in normalised device coordinates.
struct ScreenRect {
    glm::vec2 low;
    glm::vec2 high;
};

constexpr float kHuge = std::numeric_limits<float>::max();
constexpr ScreenRect kWholeScreen {{-kHuge, -kHuge}, {kHuge, kHuge}};
// Rectangles closer than this are taken to touch: the GL's arithmetic is
// not ours to the last bit.
constexpr float kScreenMargin = 0.01f;

bool overlap(const ScreenRect& a, const ScreenRect& b)
{
    return a.low.x <= b.high.x + kScreenMargin && b.low.x <= a.high.x + kScreenMargin &&
           a.low.y <= b.high.y + kScreenMargin && b.low.y <= a.high.y + kScreenMargin;
}

// A box reaching behind the eye, or placed where no number can say, may
// cover anything.
ScreenRect screenRectOf(const glm::mat4& model, const glm::mat4& viewProjection)
{
    const glm::mat4 toClip = viewProjection * model;
    ScreenRect rect {{kHuge, kHuge}, {-kHuge, -kHuge}};
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 unitCorner((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                                   (corner & 4) ? 0.5f : -0.5f, 1.0f);
        const glm::vec4 clip = toClip * unitCorner;
        if (!(clip.w > 1e-4f))
            return kWholeScreen;
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        if (!std::isfinite(ndc.x) || !std::isfinite(ndc.y))
            return kWholeScreen;
        rect.low = glm::min(rect.low, ndc);
        rect.high = glm::max(rect.high, ndc);
    }
    return rect;
}

struct Placed {
    const Part* part;
    PartMesh mesh;
    unsigned int face;
    glm::mat4 model;
    float distance = 0.0f;
    ScreenRect rect = kWholeScreen;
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
        out.instances.push_back(instanceOf(*next.part, next.model, next.face));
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

// Blended parts, farthest first, reordered so that parts of one mesh and
// face follow each other wherever that changes no pixel: a part may move
// back to join the last group of its kind when nothing drawn after that
// group can cover the same pixels, since blending order only matters where
// parts overlap.
std::vector<Placed> groupUnlessOverlapping(const std::vector<Placed>& farthestFirst)
{
    struct Group {
        PartMesh mesh;
        unsigned int face;
        std::vector<const Placed*> members;
    };
    std::vector<Group> groups;
    for (const Placed& next : farthestFirst) {
        size_t joined = groups.size();
        for (size_t g = groups.size(); g-- > 0;) {
            if (groups[g].mesh == next.mesh && groups[g].face == next.face) {
                joined = g;
                break;
            }
            const auto& members = groups[g].members;
            if (std::any_of(members.begin(), members.end(),
                            [&](const Placed* member) { return overlap(member->rect, next.rect); }))
                break;
        }
        if (joined == groups.size())
            groups.push_back({next.mesh, next.face, {}});
        groups[joined].members.push_back(&next);
    }
    std::vector<Placed> ordered;
    ordered.reserve(farthestFirst.size());
    for (const Group& group : groups)
        for (const Placed* member : group.members)
            ordered.push_back(*member);
    return ordered;
}

} // namespace

PartMesh meshForShape(PartShape shape)
{
    switch (shape) {
    case PartShape::Block:
    case PartShape::Cylinder: // drawn as a block
        return PartMesh::Cube;
    case PartShape::Ball:
        return PartMesh::Sphere;
    case PartShape::Wedge:
        return PartMesh::Wedge;
    }
    return PartMesh::Cube; // a number no kind has
}

bool castsShadow(const Part& part)
{
    return !part.destroyed && !(part.transparency >= 1.0f);
}

bool reachesLightBox(const Part& part, const ViewVolume& box, glm::mat4& model)
{
    if (!castsShadow(part))
        return false;
    model = partModelMatrix(part);
    return box.mayContain(model);
}

void batchDepthCasters(std::vector<DepthCaster>& casters, PartBatches& out)
{
    out.instances.clear();
    out.batches.clear();
    std::stable_sort(casters.begin(), casters.end(),
                     [](const DepthCaster& a, const DepthCaster& b) { return a.mesh < b.mesh; });
    for (const DepthCaster& caster : casters) {
        if (out.batches.empty() || out.batches.back().mesh != caster.mesh)
            out.batches.push_back({caster.mesh, 0, false, int(out.instances.size()), 0});
        out.instances.push_back(PartInstance {.model = caster.model});
        ++out.batches.back().count;
    }
}

void collectShadowBatches(const std::deque<Part>& parts, const glm::mat4& lightSpace, PartBatches& out)
{
    const ViewVolume box(lightSpace);
    std::vector<DepthCaster> casters;
    casters.reserve(parts.size());
    for (const Part& part : parts) {
        glm::mat4 model;
        if (reachesLightBox(part, box, model))
            casters.push_back({meshForShape(part.shape), model});
    }
    batchDepthCasters(casters, out);
}

void collectMainBatches(const std::deque<Part>& parts, const glm::vec3& eye, const glm::mat4& viewProjection,
                        unsigned int defaultFace, PartBatches& out)
{
    out.instances.clear();
    out.batches.clear();
    const ViewVolume view(viewProjection);
    std::vector<Placed> opaque, blended;
    opaque.reserve(parts.size());
    for (const Part& part : parts) {
        if (part.destroyed)
            continue;
        const glm::mat4 model = partModelMatrix(part);
        if (!view.mayContain(model))
            continue;
        (isBlended(part) ? blended : opaque)
            .push_back({&part, meshForShape(part.shape), faceTextureOf(part, defaultFace), model});
    }
    sortIntoGroups(opaque);
    appendInOrder(opaque, false, out);

    // A part placed at a non-finite position sorts as the farthest: a NaN
    // key would break the ordering the sort relies on.
    for (Placed& placed : blended) {
        const glm::vec3 offset = placed.part->position - eye;
        const float squared = glm::dot(offset, offset);
        placed.distance = std::isfinite(squared) ? squared : std::numeric_limits<float>::max();
        placed.rect = screenRectOf(placed.model, viewProjection);
    }
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Placed& a, const Placed& b) { return a.distance > b.distance; });
    appendInOrder(groupUnlessOverlapping(blended), true, out);
}
