/*
 * SwitchCamera and CrashCam only set tuning fields; the motion follows in later updates. Update
 * turns the pivot itself, and FixedUpdate takes the camera's goal from that pivot's axes, so a new
 * wantedRotation swings the camera round.
 */
#include "camera/SmoothFollow.h"

#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"

#include <array>

namespace Halvorn::Track {

using engine::Quaternion;
using engine::Vector3;

SmoothFollow* SmoothFollow::_instance = nullptr;

namespace {

// The table rows fill these fields by position, so reordering them changes what each number means.
struct Preset {
    std::string_view name;
    float distance, height, damping, rotationDamping, wantedRotation;
    bool resetsSides;  // also puts smoothRotation and followBehind back on
};

// "cam380" is 380 on purpose: the level data's controls use that name.
constexpr std::array<Preset, 10> kPresets{{
    {"cam45", 12, 7, 5, 5, 45, false},
    {"cam90", 12, 7, 5, 5, 90, false},
    {"cam135", 12, 7, 2, 5, 135, false},
    {"cam180", 12, 7, 2, 5, 180, false},
    {"cam225", 12, 7, 2, 5, 225, false},
    {"cam270", 12, 7, 2, 5, 270, false},
    {"cam315", 12, 7, 2, 5, 315, false},
    {"cam380", 12, 7, 2, 5, 380, false},
    {"defaultCam", 12, 2, 5, 10, 0, true},
    {"default", 12, 2, 5, 10, -90, true},
}};

}  // namespace

void SmoothFollow::Start() {
    _instance = this;
    // Replaces the scene's distance, height, damping, rotationDamping and wantedRotation, but
    // leaves smoothRotation and followBehind as set, since this preset does not reset them.
    SwitchCamera("cam315");
}

void SmoothFollow::OnDestroy() {
    // A later instance may have taken the pointer, so only its current holder clears it.
    if (_instance == this) _instance = nullptr;
}

void SmoothFollow::SwitchCamera(std::string_view cameraName) {
    for (const Preset& p : kPresets) {
        if (p.name != cameraName) continue;
        distance = p.distance;
        height = p.height;
        damping = p.damping;
        rotationDamping = p.rotationDamping;
        wantedRotation = p.wantedRotation;
        if (p.resetsSides) {
            smoothRotation = true;
            followBehind = true;
        }
        return;
    }
}

void SmoothFollow::CrashCam() {
    distance = 2.5f;
    height = 1.2f;
    damping = 0.1f;
    rotationDamping = 0.1f;
    wantedRotation = -30.0f;
    smoothRotation = true;
    followBehind = true;
}

void SmoothFollow::Update() {
    if (!target) return;
    Vector3 world = target->eulerAngles();
    // Only the yaw is replaced. The blend factor is the bare frame time, so a 0.02 s frame covers
    // about 2% of the turn, whatever the damping fields say.
    Quaternion wanted = engine::Quat::Euler(world.x, wantedRotation, target->localEulerAngles().z);
    target->SetRotation(engine::Quat::Lerp(target->rotation(), wanted, engine::Time::deltaTime()));
}

void SmoothFollow::FixedUpdate() {
    if (!target) return;
    const float dt = engine::Time::deltaTime();
    // The goal is in the pivot's own space: "cam45" seen from behind gives (0, 7, -12).
    Vector3 wantedPosition = target->TransformPoint({0, height, followBehind ? -distance : distance});
    // A 0.02 s step covers 10% of the gap at damping 5, but only 0.2% at the 0.1 of CrashCam.
    transform()->SetPosition(engine::Vec3::Lerp(transform()->position(), wantedPosition, dt * damping));
    // Measured after the move, so the camera aims from its new position.
    Vector3 toTarget = target->position() - transform()->position();
    if (smoothRotation) {
        Quaternion look = engine::Quat::LookRotation(toTarget, target->up());
        transform()->SetRotation(engine::Quat::Slerp(transform()->rotation(), look, dt * rotationDamping));
    } else {
        transform()->LookAt(target->position(), target->up());
    }
}

namespace {
const auto registration = engine::RegisterComponent<SmoothFollow>("SmoothFollow")
                              .Field("target", &SmoothFollow::target)
                              .Field("distance", &SmoothFollow::distance)
                              .Field("height", &SmoothFollow::height)
                              .Field("damping", &SmoothFollow::damping)
                              .Field("smoothRotation", &SmoothFollow::smoothRotation)
                              .Field("followBehind", &SmoothFollow::followBehind)
                              .Field("rotationDamping", &SmoothFollow::rotationDamping)
                              .Field("wantedRotation", &SmoothFollow::wantedRotation);
}

}  // namespace Halvorn::Track
