#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// A yaw/pitch camera. Yaw -90 looks along -Z, yaw 0 along +X; positive pitch
// looks up.
class Camera {
public:
    Camera(glm::vec3 position, glm::vec3 worldUp, float yaw, float pitch);

    glm::mat4 getViewMatrix() const;
    // 45-degree vertical field of view, near 0.1, far 1000, OpenGL clip depth.
    // A zero height gives non-finite entries; callers skip drawing then.
    glm::mat4 getProjectionMatrix(float width, float height) const;
    void processMouseMovement(float xoffset, float yoffset, bool constrainPitch = true);
    void updateCameraVectors();

    glm::vec3 position;
    glm::vec3 front {0.0f, 0.0f, -1.0f};
    glm::vec3 up;
    glm::vec3 right;
    glm::vec3 worldUp;
    float yaw;
    float pitch;
    float mouseSensitivity = 0.1f;
    float zoom = 45.0f;
};
