/*
 * Keeps a camera's basis vectors in step with its yaw and pitch angles. The constructor and each
 * mouse move recompute front, right and up, and the view matrix reads them.
 */
#include "graphics/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace {
// Pi over 180.
constexpr float kDegreesToRadians = 0.017453292f;
}

Camera::Camera(glm::vec3 position_, glm::vec3 worldUp_, float yaw_, float pitch_)
    : position(position_), worldUp(worldUp_), yaw(yaw_), pitch(pitch_)
{
    updateCameraVectors();
}

glm::mat4 Camera::getViewMatrix() const
{
    return glm::lookAt(position, position + front, up);
}

glm::mat4 Camera::getProjectionMatrix(float width, float height) const
{
    // The aspect ratio is width over height; e.g. 1920 by 1080 gives about 1.78.
    return glm::perspective(glm::radians(zoom), width / height, 0.1f, 1000.0f);
}

void Camera::processMouseMovement(float xoffset, float yoffset, bool constrainPitch)
{
    yaw += xoffset * mouseSensitivity;
    pitch += yoffset * mouseSensitivity;
    if (constrainPitch)
        pitch = std::clamp(pitch, -89.0f, 89.0f);
    updateCameraVectors();
}

void Camera::updateCameraVectors()
{
    float yawRadians = yaw * kDegreesToRadians;
    float pitchRadians = pitch * kDegreesToRadians;
    // E.g. yaw -90 and pitch 0 give (0, 0, -1), since cos(-90) is 0 and sin(-90) is -1.
    front = glm::normalize(glm::vec3(std::cos(yawRadians) * std::cos(pitchRadians), std::sin(pitchRadians),
                                     std::sin(yawRadians) * std::cos(pitchRadians)));
    right = glm::normalize(glm::cross(front, worldUp));
    up = glm::normalize(glm::cross(right, front));
}
