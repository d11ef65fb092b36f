#pragma once
// A camera looking along its object's +z with +y up, in the game's left-handed
// world, so that +x of the view lands on the right of the screen. The renderer
// draws through the active camera of the object tagged "MainCamera".

#include "engine/object.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2 };

class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    // The camera's object tagged "MainCamera", when it is active and enabled.
    static Camera* main();

    // World to camera space: camera at the origin, +z forward, +x right, +y up.
    Matrix4 worldToCameraMatrix() const;
    // Camera space to OpenGL clip space; depth runs from -1 at the near plane to +1 at the far one.
    Matrix4 projectionMatrix(float aspect) const;
    Matrix4 viewProjectionMatrix(float aspect) const { return projectionMatrix(aspect) * worldToCameraMatrix(); }

    // Viewport coordinates: (0, 0) bottom left, (1, 1) top right, z the distance
    // in front of the camera (negative behind it).
    Vector3 WorldToViewportPoint(const Vector3& world, float aspect) const;
    // The world direction (unit length) from the camera through a viewport
    // point; the ray starts at the camera's position.
    Vector3 ViewportPointToDirection(const Vector2& viewport, float aspect) const;
};

}  // namespace engine
