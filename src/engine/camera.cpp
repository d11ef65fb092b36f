/*
 * Derives view and projection matrices from the camera's transform and lens fields, and converts
 * between world points and viewport coordinates. A world point passes through the view matrix,
 * then the projection, then the divide by w; the way back builds a ray from the field of view
 * alone, without the clip planes.
 */
#include "engine/camera.h"

#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Camera* Camera::main() {
    World* world = World::Current();
    if (!world) return nullptr;
    for (GameObject* g : world->FindGameObjectsWithTag("MainCamera"))
        if (Camera* c = g->GetComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

Matrix4 Camera::worldToCameraMatrix() const {
    // Scale on a camera object must not squash the view, so only position and rotation count.
    const Transform* t = transform();
    return glm::inverse(TRS(t->position(), t->rotation(), Vec3::one));
}

Matrix4 Camera::projectionMatrix(float aspect) const {
    float nearPlane = std::max(nearClipPlane, 1e-4f);
    // The far plane stays at least 0.1% beyond the near one, because the depth terms divide by
    // their difference.
    float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(fieldOfView * Scalar::Deg2Rad, std::max(aspect, 1e-4f), nearPlane, farPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world, float aspect) const {
    Vector4 view = worldToCameraMatrix() * Vector4(world, 1.0f);
    Vector4 clip = projectionMatrix(aspect) * view;
    float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, view.z};
}

Vector3 Camera::ViewportPointToDirection(const Vector2& viewport, float aspect) const {
    const float halfHeight = std::tan(fieldOfView * Scalar::Deg2Rad * 0.5f);
    // At 60 degrees halfHeight is about 0.577; with aspect 2, viewport (1, 0.5) gives (1.155, 0,
    // 1) before normalizing.
    Vector3 view((viewport.x * 2 - 1) * halfHeight * aspect, (viewport.y * 2 - 1) * halfHeight, 1.0f);
    return Vec3::Normalized(transform()->rotation() * view);
}

namespace {
const auto cameraRegistration = RegisterComponent<Camera>("Camera")
                                    .Field("fieldOfView", &Camera::fieldOfView)
                                    .Field("nearClipPlane", &Camera::nearClipPlane)
                                    .Field("farClipPlane", &Camera::farClipPlane)
                                    .Field("clearFlags", &Camera::clearFlags)
                                    .Field("backgroundColor", &Camera::backgroundColor);
}  // namespace

}  // namespace engine
