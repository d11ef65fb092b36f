#include "tram/PassengerFigure.h"

#include "engine/meshbuilder.h"
#include "engine/physics.h"
#include "engine/proceduralart.h"
#include "engine/serialize.h"
#include "engine/texture.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "track/TrackCart.h"
#include "tram/CharactersAi.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Halvorn::Track {

using engine::Vector3;

namespace {

// Quat::Euler(degrees, 0, 0) without its two turns by zero: those are the
// identity to the bit, so the product, and the rotation, are the same.
engine::Quaternion PitchOnly(float degrees) {
    return engine::Quat::identity * engine::Quat::AngleAxis(degrees, engine::Vec3::right) * engine::Quat::identity;
}

engine::GameObject* Part(engine::World& world, const char* name, engine::Transform* parent, const Vector3& at,
                         engine::MeshPtr mesh, const engine::Color& color) {
    engine::GameObject* g = world.CreateGameObject(name, parent);
    g->transform()->SetLocalPosition(at);
    if (mesh) {
        g->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
        g->AddComponent<engine::MeshRenderer>()->SetMaterial(engine::MakeMaterial(color));
    }
    return g;
}

engine::MeshPtr Box(const Vector3& center, const Vector3& size, const char* name) {
    engine::MeshBuilder b;
    b.AddBox(center, size);
    return b.Build(name);
}

// A limb hangs from a pivot at its top, so turning the pivot swings it.
engine::GameObject* Limb(engine::World& world, const char* name, engine::Transform* parent, const Vector3& pivot,
                         const Vector3& size, const engine::Color& color) {
    engine::GameObject* joint = Part(world, name, parent, pivot, nullptr, color);
    Part(world, "Mesh", joint->transform(), {0, 0, 0}, Box({0, -size.y / 2, 0}, size, name), color);
    return joint;
}

// One soft dark disc for every passenger: a square of ground with a picture
// whose alpha falls off from the middle, made once and shared, so a crowd
// costs one small quad each and no new mesh, material or picture.
struct SoftDisc {
    engine::MeshPtr mesh;
    engine::MaterialPtr material;
};

engine::Image FalloffPicture(int side) {
    engine::Image image{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 0)};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2 - 1;
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2 - 1;
            // Clear a little inside the square's edge, so the clamped border adds no frame.
            const float edge = engine::Scalar::Clamp01(1.0f - std::sqrt(u * u + v * v) / 0.94f);
            // Smooth at the rim, fully dark only near the middle.
            const float alpha = edge * edge * (3 - 2 * edge);
            image.rgba[(static_cast<std::size_t>(y) * side + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    return image;
}

const SoftDisc& SharedShadow() {
    static const SoftDisc disc = [] {
        const float r = PassengerFigure::kShadowRadius;
        engine::MeshBuilder b;
        const Vector3 up{0, 1, 0};
        b.AddTriangle({-r, 0, -r}, {r, 0, -r}, {r, 0, r}, up, {0, 0}, {1, 0}, {1, 1});
        b.AddTriangle({-r, 0, -r}, {r, 0, r}, {-r, 0, r}, up, {0, 0}, {1, 1}, {0, 1});
        auto material = engine::MakeMaterial({0, 0, 0, 0.5f}, "PassengerShadow");
        material->texture = std::make_shared<engine::Texture>(FalloffPicture(32));
        material->texture->wrap = engine::TextureWrap::Clamp;
        material->transparent = true;
        material->renderQueue = 3000;
        return SoftDisc{b.Build("PassengerShadow"), material};
    }();
    return disc;
}

}  // namespace

void PassengerFigure::Awake() {
    engine::World& w = world();
    pose_ = w.CreateGameObject("Pose", transform());
    engine::Transform* root = pose_->transform();
    const float h = height;
    const float leg = h * 0.47f, torso = h * 0.33f, head = h * 0.13f;
    legL_ = Limb(w, "LegL", root, {-0.1f, leg, 0}, {0.14f, leg, 0.16f}, trousers);
    legR_ = Limb(w, "LegR", root, {0.1f, leg, 0}, {0.14f, leg, 0.16f}, trousers);
    Part(w, "Body", root, {0, leg, 0}, Box({0, torso / 2, 0}, {0.42f, torso, 0.24f}, "Body"), shirt);
    armL_ = Limb(w, "ArmL", root, {-0.27f, leg + torso * 0.95f, 0}, {0.1f, torso * 0.95f, 0.12f}, shirt);
    armR_ = Limb(w, "ArmR", root, {0.27f, leg + torso * 0.95f, 0}, {0.1f, torso * 0.95f, 0.12f}, shirt);
    engine::MeshBuilder b;
    b.AddBox({0, head * 0.5f, 0}, {head * 0.9f, head, head});
    b.AddBox({0, head * 0.45f, head * 0.55f}, {head * 0.2f, head * 0.22f, head * 0.15f});  // the nose says where it looks
    Part(w, "Head", root, {0, leg + torso + 0.04f, 0}, b.Build("Head"), skin);
    Part(w, "Hair", root, {0, leg + torso + 0.04f + head, -head * 0.05f},
         Box({0, -head * 0.1f, 0}, {head * 0.96f, head * 0.3f, head * 0.96f}, "Hair"), hair);
    // On the figure, not its pose: the disc stays on the ground when the hips drop.
    shadow_ = Part(w, "Shadow", transform(), {0, kShadowLift, 0}, nullptr, {});
    shadow_->AddComponent<engine::MeshFilter>()->mesh = SharedShadow().mesh;
    shadow_->AddComponent<engine::MeshRenderer>()->SetMaterial(SharedShadow().material);
    lastLocal_ = transform()->localPosition();
    lastParent_ = transform()->parent();
}

void PassengerFigure::Start() {
    if (!passThroughTrams) return;
    auto* own = GetComponent<engine::CharacterController>();
    if (!own) return;
    // Solid parts only: the tram's body volume must still see the passenger come in.
    for (TrackCart* cart : world().FindObjectsOfType<TrackCart>(true))
        for (engine::Collider* c : cart->GetComponentsInChildren<engine::Collider>(true))
            if (!c->isTrigger) engine::Physics::IgnoreCollision(own, c, true);
    // A crowd at a door would otherwise stop one another for good.
    for (PassengerFigure* other : world().FindObjectsOfType<PassengerFigure>(true))
        if (auto* theirs = other->GetComponent<engine::CharacterController>(); theirs && theirs != own)
            engine::Physics::IgnoreCollision(own, theirs, true);
}

bool PassengerFigure::Settled() {
    CharactersAi* walker = walker_.get();
    if (!walker) walker_ = walker = GetComponent<CharactersAi>();
    return walker && walker->enabled() && !walker->loop && !walker->isMoving && walker->WalkOver();
}

void PassengerFigure::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    engine::Transform* t = transform();
    // Motion in the parent's space: riding the tram is not walking.
    Vector3 moved = t->localPosition() - lastLocal_;
    moved.y = 0;
    const bool sameParent = t->parent() == lastParent_;
    lastLocal_ = t->localPosition();
    lastParent_ = t->parent();
    if (dt <= 0) return;
    const float speed = sameParent ? engine::Vec3::Magnitude(moved) / dt : 0.0f;
    seated = Settled();
    // A seated rider sits inside the tram's closed body; no shadow to draw there.
    if (shadow_ && shadow_->activeSelf() == seated) shadow_->SetActive(!seated);
    if (speed > 0.2f) {
        // About one stride per 0.7 m.
        phase_ += speed * dt / 0.7f * engine::Scalar::PI;
        stride = kSwing * std::sin(phase_);
    } else {
        stride = engine::Scalar::MoveTowards(stride, 0.0f, 120.0f * dt);
        if (std::fabs(stride) < 1e-3f) phase_ = 0;
    }
    const float legPitch = seated ? -85.0f : 0.0f;
    // Seated, the hips come down to seat height.
    if (pose_) {
        const float drop = seated ? kSeatHeight - height * 0.47f : 0.0f;
        engine::Transform* pose = pose_->transform();
        const float y = pose->localPosition().y;
        const float to = engine::Scalar::MoveTowards(y, drop, 1.5f * dt);
        // Nothing in the pose collides, so leaving a height that did not change costs nothing else.
        if (std::bit_cast<std::uint32_t>(to) != std::bit_cast<std::uint32_t>(y)) {
            Vector3 at = pose->localPosition();
            at.y = to;
            pose->SetLocalPosition(at);
        }
    }
    PoseLimb(0, legL_, legPitch - stride);
    PoseLimb(1, legR_, legPitch + stride);
    PoseLimb(2, armL_, stride * 0.8f);
    PoseLimb(3, armR_, -stride * 0.8f);
}

// A figure at rest holds the same angles frame after frame: the rotation is
// worked out again only when the angle changed or something else turned the limb.
void PassengerFigure::PoseLimb(int index, engine::Ref<engine::GameObject>& limb, float pitch) {
    engine::GameObject* g = limb.get();
    if (!g) return;
    engine::Transform* t = g->transform();
    LimbPose& held = limbPoses_[static_cast<std::size_t>(index)];
    if (held.valid && std::bit_cast<std::uint32_t>(held.pitch) == std::bit_cast<std::uint32_t>(pitch) &&
        std::memcmp(&held.rotation, &t->localRotation(), sizeof held.rotation) == 0)
        return;
    t->SetLocalRotation(PitchOnly(pitch));
    held = {true, pitch, t->localRotation()};
}

namespace {
const auto registration = engine::RegisterComponent<PassengerFigure>("PassengerFigure")
                              .Field("height", &PassengerFigure::height)
                              .Field("shirt", &PassengerFigure::shirt)
                              .Field("trousers", &PassengerFigure::trousers)
                              .Field("skin", &PassengerFigure::skin)
                              .Field("hair", &PassengerFigure::hair)
                              .Field("passThroughTrams", &PassengerFigure::passThroughTrams);
}

}  // namespace Halvorn::Track
