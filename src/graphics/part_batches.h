#pragma once

#include "world/part.h"

#include <deque>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

// The unit mesh a part is drawn with.
enum class PartMesh { Cube, Sphere, Wedge };
// Cylinders and unknown shapes have no mesh of their own.
PartMesh meshForShape(PartShape shape);

// Everything the programs read of one part, handed to them as per-instance
// vertex attributes.
struct PartInstance {
    glm::mat4 model;
    // Parts are stretched unevenly, so normals need the inverse transpose.
    glm::mat3 normalMatrix;
    glm::vec4 colour; // rgb, and the transparency in a
    glm::vec3 size;
    float reflectance;
    float showsFace; // 1 when the batch's face texture goes on this part's front
};

// Instances drawn with one call: one mesh, one face texture (0 for none) and
// either opaque or blended.
struct PartBatch {
    PartMesh mesh;
    unsigned int faceTexture;
    bool blended;
    int first;
    int count;
};

// Kept from frame to frame so that their storage is reused.
struct PartBatches {
    std::vector<PartInstance> instances;
    std::vector<PartBatch> batches;
};

// Whether the shadow pass draws the part at all: a part nobody can see
// (a character's root box, its folder) would otherwise darken what is
// around it.
bool castsShadow(const Part& part);

class ViewVolume;

// Whether the shadow pass draws the part into the light's box: it casts a
// shadow and may reach into `box`. `model` is set whenever it casts one.
bool reachesLightBox(const Part& part, const ViewVolume& box, glm::mat4& model);

// One part as the depth-only shadow pass draws it.
struct DepthCaster {
    PartMesh mesh;
    glm::mat4 model;
};

// One batch per mesh, list order kept within each.
void batchDepthCasters(std::vector<DepthCaster>& casters, PartBatches& out);

// The shadow pass: every part that casts a shadow and may reach the light's
// box (`lightSpace`'s clip volume), one batch per mesh.
void collectShadowBatches(const std::deque<Part>& parts, const glm::mat4& lightSpace, PartBatches& out);

// The main pass, of the parts that may reach the view of `viewProjection`
// (the others cannot change a pixel): opaque parts first, a batch per mesh and face texture, so
// that they fill the depth buffer; then the blended ones from the farthest
// to the nearest from `eye`, since they don't write depth and each must be
// blended over what lies behind it. Instances are drawn in buffer order, so
// a blended part starts a new batch when its mesh or face differs from the
// last one's and it may cover the same pixels as a part after its kind's
// last batch (judged by its box's corners through `viewProjection`).
void collectMainBatches(const std::deque<Part>& parts, const glm::vec3& eye, const glm::mat4& viewProjection,
                        unsigned int defaultFace, PartBatches& out);
