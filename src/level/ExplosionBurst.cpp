/*
 * Builds an explosion out of plain boxes and animates it by hand, without rigid bodies. Start
 * creates one see-through flash and a list of debris boxes with random directions, then plays the
 * sound if level sounds are on. Update ages the effect, derives one clamped progress value from
 * the age, and uses it to scale the flash and the debris until the object destroys itself.
 */
#include "level/ExplosionBurst.h"

#include "engine/audio.h"
#include "engine/mesh.h"
#include "engine/random.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "menu/PrefKeys.h"

#include <cmath>

namespace Halvorn::Track {

using engine::Vector3;

engine::GameObject* ExplosionBurst::MakeBox(const char* name, float size, engine::Color colour, bool seeThrough) {
    engine::GameObject* g = world().CreateGameObject(name, transform());
    g->transform()->SetLocalPosition({0, 0, 0});
    g->AddComponent<engine::MeshFilter>()->mesh = engine::MakeBoxMesh({size, size, size});
    auto material = std::make_shared<engine::Material>();
    material->color = colour;
    if (seeThrough) {
        material->transparent = true;
        material->renderQueue = 3000;
    }
    g->AddComponent<engine::MeshRenderer>()->SetMaterial(material);
    return g;
}

void ExplosionBurst::Start() {
    auto& random = engine::Random::Current();
    // A glow one can see the crash through.
    flash_ = MakeBox("Flash", 1.0f, {1.0f, 0.8f, 0.25f, 0.45f}, true);
    for (int i = 0; i < pieces; ++i) {
        // Up and out: directions over the upper hemisphere, hot colours to soot.
        float yaw = random.Range(0.0f, 2.0f * engine::Scalar::PI);
        float rise = random.Range(0.25f, 1.0f);
        // Keeps the direction at unit length, so only the speed factor sets how fast a piece
        // flies: a rise of 0.6 gives an outward part of 0.8.
        float out = std::sqrt(1.0f - rise * rise);
        Vector3 dir{out * std::cos(yaw), rise, out * std::sin(yaw)};
        float heat = random.value();
        engine::Color colour{1.0f, 0.3f + 0.6f * heat, 0.1f * heat, 1};
        // Every fourth piece is soot: with 36 pieces, 9 of them, starting at index 3.
        if (i % 4 == 3) colour = {0.2f, 0.2f, 0.2f, 1};
        float size = random.Range(0.3f, 0.9f);
        debris_.push_back({MakeBox("Debris", size, colour, false), dir * (speed * random.Range(0.5f, 1.0f)), size});
    }
    if (Progress::LevelSoundsOn())
        if (auto* sound = GetComponent<engine::AudioSource>()) sound->Play();
}

void ExplosionBurst::Update() {
    const float dt = engine::Time::deltaTime();
    age_ += dt;
    // The last frame can run past the lifetime; without the clamp the debris scale 1 - t would
    // turn negative.
    const float t = engine::Scalar::Clamp01(progress());
    if (flash_) {
        // Swells fast in the first fifth, then shrinks away.
        float s = t < 0.2f ? flashSize * t / 0.2f : flashSize * (1.0f - (t - 0.2f) / 0.8f);
        flash_->transform()->SetLocalScale(Vector3{1, 1, 1} * std::max(s, 0.0f));
    }
    for (Debris& d : debris_) {
        if (!d.object) continue;
        // Gravity changes the velocity before the position step uses it, and both are scaled by
        // dt.
        d.velocity.y -= 9.81f * dt;
        engine::Transform* tr = d.object->transform();
        tr->SetLocalPosition(tr->localPosition() + d.velocity * dt);
        tr->Rotate(Vector3{1, 1, 0}, 360.0f * dt);
        tr->SetLocalScale(Vector3{1, 1, 1} * (1.0f - t));
    }
    if (age_ >= lifetime) world().Destroy(gameObject());
}

namespace {
const auto registration = engine::RegisterComponent<ExplosionBurst>("ExplosionBurst")
                              .Field("pieces", &ExplosionBurst::pieces)
                              .Field("speed", &ExplosionBurst::speed)
                              .Field("lifetime", &ExplosionBurst::lifetime)
                              .Field("flashSize", &ExplosionBurst::flashSize);
}

}  // namespace Halvorn::Track
