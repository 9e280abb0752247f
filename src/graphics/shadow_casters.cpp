#include "graphics/shadow_casters.h"

#include "graphics/part_meshes.h"
#include "graphics/view_volume.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/common.hpp>

namespace {

constexpr size_t kMostCopyAreas = 64;

// Bit for bit, so that a NaN compares equal to itself: the same bits draw
// the same depth.
bool sameBits(const glm::mat4& a, const glm::mat4& b)
{
    return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0;
}

// The rectangle around the part's box corners in the map, the whole map
// when a number is not finite. The light's projection keeps w at 1.
MapArea mapAreaOf(const glm::mat4& model, const glm::mat4& lightSpace)
{
    const glm::mat4 toMap = lightSpace * model;
    constexpr MapArea wholeMap {{-1.0f, -1.0f}, {1.0f, 1.0f}};
    MapArea area {{1.0f, 1.0f}, {-1.0f, -1.0f}};
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 unitCorner((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                                   (corner & 4) ? 0.5f : -0.5f, 1.0f);
        const glm::vec2 point(toMap * unitCorner);
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return wholeMap;
        area.low = glm::min(area.low, point);
        area.high = glm::max(area.high, point);
    }
    area.low = glm::clamp(area.low, -1.0f, 1.0f);
    area.high = glm::clamp(area.high, -1.0f, 1.0f);
    return area;
}

} // namespace

void ShadowCasterTracker::forget()
{
    records.clear();
    mapsKnown = false;
    movingAreasLastFrame.clear();
}

void ShadowCasterTracker::plan(const std::deque<Part>& parts, const glm::mat4& lightSpace, ShadowWork& work)
{
    if (mapsKnown && !sameBits(lightSpace, lastLightSpace))
        forget();
    bool redrawStill = !mapsKnown;
    lastLightSpace = lightSpace;

    // Parts past the end of the list are gone.
    for (size_t i = parts.size(); i < records.size(); ++i)
        redrawStill = redrawStill || records[i].still;
    const size_t known = std::min(records.size(), parts.size());
    records.resize(parts.size());

    const ViewVolume box(lightSpace);
    std::vector<DepthCaster> settled, moving;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        Record& record = records[i];
        const PartMesh mesh = meshForShape(part.shape);
        glm::mat4 model(1.0f);
        const bool inBox = reachesLightBox(part, box, model);
        // A part first seen is taken as still: a world just loaded settles
        // at once.
        if (i >= known) {
            record = {inBox, inBox, kFramesToSettle, mesh, model};
            if (inBox)
                settled.push_back({mesh, model});
            continue;
        }
        const bool same = inBox == record.inBox && (!inBox || (mesh == record.mesh && sameBits(model, record.model)));
        if (!same) {
            redrawStill = redrawStill || record.still;
            record = {inBox, false, 0, mesh, model};
            if (inBox)
                moving.push_back({mesh, model});
            continue;
        }
        if (record.quietFrames < kFramesToSettle)
            ++record.quietFrames;
        if (!inBox || record.still)
            continue;
        if (record.quietFrames >= kFramesToSettle) {
            record.still = true;
            settled.push_back({mesh, model});
        } else {
            moving.push_back({mesh, model});
        }
    }

    if (redrawStill) {
        settled.clear();
        for (const Record& record : records)
            if (record.still)
                settled.push_back({record.mesh, record.model});
    }
    work.redrawStill = redrawStill;
    batchDepthCasters(settled, work.still);
    work.copyWholeMap = redrawStill || !settled.empty();
    work.copyAreas = movingAreasLastFrame;
    movingAreasLastFrame.clear();
    for (const DepthCaster& caster : moving)
        movingAreasLastFrame.push_back(mapAreaOf(caster.model, lightSpace));
    work.copyAreas.insert(work.copyAreas.end(), movingAreasLastFrame.begin(), movingAreasLastFrame.end());
    // Past a few dozen pieces one copy of the whole map is cheaper.
    work.copyWholeMap = work.copyWholeMap || work.copyAreas.size() > kMostCopyAreas;
    work.recompose = work.copyWholeMap || !work.copyAreas.empty();
    batchDepthCasters(moving, work.moving);
    mapsKnown = true;
}
