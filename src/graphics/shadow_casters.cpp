#include "graphics/shadow_casters.h"

#include "graphics/part_meshes.h"
#include "graphics/view_volume.h"

#include <algorithm>
#include <cstring>

namespace {

// Bit for bit, so that a NaN compares equal to itself: the same bits draw
// the same depth.
bool sameBits(const glm::mat4& a, const glm::mat4& b)
{
    return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0;
}

} // namespace

void ShadowCasterTracker::forget()
{
    records.clear();
    mapsKnown = false;
    anyMovingLastFrame = false;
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
        bool inBox = castsShadow(part);
        if (inBox) {
            model = partModelMatrix(part);
            inBox = box.mayContain(model);
        }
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
    batchDepthCasters(moving, work.moving);
    // The copy is taken when the still map changed, to draw the moving parts
    // over, or to wipe out where they stood last frame.
    work.recompose = redrawStill || !settled.empty() || !moving.empty() || anyMovingLastFrame;
    anyMovingLastFrame = !moving.empty();
    mapsKnown = true;
}
