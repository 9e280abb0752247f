/*
 * Places a part's unit mesh: scaled by its size as stored, turned by its Euler angles, then moved
 * to its position.
 */
#include "graphics/part_model_matrix.h"

#include "world/angles.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

glm::mat4 partModelMatrix(const Part& part)
{
    glm::mat4 model = glm::translate(glm::mat4(1.0f), part.position);
    model *= glm::mat4_cast(rotationFromEulerDegrees(part.rotation));
    return glm::scale(model, part.size);
}
