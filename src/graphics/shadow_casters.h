#pragma once

#include "graphics/part_batches.h"
#include "world/part.h"

#include <deque>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <vector>

// Where in the shadow map a part's depth may land, x and y from -1 to 1
// across the map.
struct MapArea {
    glm::vec2 low;
    glm::vec2 high;
};

// What the shadow pass must draw this frame. The light and its box stay put,
// so a part that neither moved nor changed leaves the same depth behind
// frame after frame: such still parts are drawn once into a lasting map, and
// each frame only the parts that moved lately are drawn over a copy of it.
// Depth keeps the nearest of everything drawn, in any order, so the copy with
// the moving parts over it holds what drawing every part afresh would.
struct ShadowWork {
    // Clear the still parts' map before drawing `still` into it.
    bool redrawStill = false;
    // Into the still parts' map: all of them after a clear, else the parts
    // that just settled.
    PartBatches still;
    // Copy the still parts' map into the one the main pass reads, then draw
    // `moving` over it. Without it that map is already up to date.
    bool recompose = false;
    // The copy covers the whole map after the still one changed; else only
    // where the moving parts stood last frame and stand now, since elsewhere
    // the map read already holds the still parts' depth alone.
    bool copyWholeMap = false;
    std::vector<MapArea> copyAreas;
    PartBatches moving;
};

// Remembers, part by part in list order, what each part last left in the
// shadow map, and tells from that what changed. A part counts as the same
// when it casts a shadow into the box, or doesn't, as before, with the same
// mesh and bit for bit the same model matrix; so a move, a resize, a turn,
// a change of shape, of destruction or of full transparency, a part added or
// removed, or another part in its place, is a change.
class ShadowCasterTracker {
public:
    void plan(const std::deque<Part>& parts, const glm::mat4& lightSpace, ShadowWork& work);
    // Nothing is known of the maps any more: the next plan redraws all.
    void forget();

    // A part that changed counts as moving until it has kept still for this
    // many frames: a walking character stops and starts, and each time a
    // still part starts to move the still map is drawn again.
    static constexpr int kFramesToSettle = 30;

private:
    struct Record {
        bool inBox = false;
        bool still = false;
        int quietFrames = 0;
        PartMesh mesh = PartMesh::Cube;
        glm::mat4 model {1.0f};
    };
    std::vector<Record> records;
    glm::mat4 lastLightSpace {1.0f};
    bool mapsKnown = false;
    std::vector<MapArea> movingAreasLastFrame;
};
