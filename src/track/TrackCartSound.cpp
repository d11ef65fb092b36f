#include "track/TrackCartSound.h"

#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "menu/PrefKeys.h"
#include "track/TrackCart.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::Track {

using engine::Vector3;

namespace {
// The angle between two rotations, degrees; a rotation of all zeros (the
// value before the first step) counts as half a turn away from anything.
float AngleBetween(const engine::Quaternion& a, const engine::Quaternion& b) {
    const float d = std::min(1.0f, std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w));
    return 2.0f * std::acos(d) * engine::Scalar::Rad2Deg;
}
}  // namespace

void TrackCartSound::Start() {
    primarySource = GetComponent<engine::AudioSource>();
    if (engine::AudioSource* p = primarySource.get()) {
        p->loop = true;
        p->playOnAwake = false;
        p->SetEnabled(false);
        baseVolume = p->volume;
    }
    cart = GetComponent<TrackCart>();
    cartRB = GetComponent<engine::Rigidbody>();
}

void TrackCartSound::FixedUpdate() {
    TrackCart* c = cart.get();
    if (!c || !cartRB) return;
    float speed = std::min(engine::Vec3::Magnitude(c->GetVelocityOnTrack()), maxSpeed);
    float intensity;
    if (c->CurrentTrack()) {
        trackiness = 1;
        intensity = IntensityModifier();
    } else {
        speed = engine::Vec3::Magnitude(lastVelocity);
        trackiness *= 0.8f;
        intensity = trackiness;
    }
    lastSpeed = speed;
    lastIntensity = intensity;
    // The sound switch is followed every step, so the rolling picks up again the
    // moment the player turns the sound back on, at the speed of that moment.
    if (!SoundsOn()) {
        Silence();
        return;
    }
    for (CartSoundClipInfo& layer : clips) UpdateLayer(layer, speed, intensity);
}

bool TrackCartSound::SoundsOn() {
    // A store opened in place of another never repeats a revision, and none is 0.
    const std::uint64_t revision = engine::Preferences::Store().Revision();
    if (revision != switchRevision_) {
        soundsOn_ = Progress::LevelSoundsOn();
        switchRevision_ = revision;
    }
    return soundsOn_;
}

void TrackCartSound::Silence() {
    for (CartSoundClipInfo& layer : clips)
        if (engine::AudioSource* source = layer.currentSource.get()) {
            source->SetEnabled(false);
            layer.currentSource.Reset();
        }
}

float TrackCartSound::IntensityModifier() {
    const Vector3 velocity = cartRB->velocity();
    const Vector3 gravity = engine::Physics::gravity();
    Vector3 felt = (lastVelocity - velocity) / engine::Time::fixedDeltaTime() + gravity;
    felt = transform()->InverseTransformDirection(felt);
    felt.z = 0;  // speeding up and braking are heard in the pitch already
    const float g = engine::Vec3::Magnitude(gravity);
    const float turn = AngleBetween(lastRotation, transform()->rotation());
    lastVelocity = velocity;
    lastRotation = transform()->rotation();
    const float raw = (engine::Vec3::Magnitude(felt) - g) * accelerationAmplification + turn * rotationAmplification + 1;
    return std::max(0.1f, std::min(10.0f, raw));
}

void TrackCartSound::UpdateLayer(CartSoundClipInfo& layer, float speed, float intensity) {
    if (layer.volumeVsSpeed.empty()) layer.GenerateCurve();
    const float v = layer.volumeVsSpeed.Evaluate(speed / maxSpeed);
    if (intensity * v > 0) {
        engine::AudioSource* source = layer.currentSource.get();
        if (!source) layer.currentSource = source = AllocateSource();
        source->clip = layer.clip;
        source->pitch = layer.PitchAt(speed, maxSpeed);
        // A layer without a reference speed or scale plays at its own pitch, so it is on.
        const bool on = source->pitch > 0;
        source->volume = intensity * v * baseVolume;
        source->SetEnabled(on);
        if (on && !source->isPlaying()) source->Play();
    } else if (engine::AudioSource* source = layer.currentSource.get()) {
        source->SetEnabled(false);
        layer.currentSource.Reset();
    }
}

engine::AudioSource* TrackCartSound::AllocateSource() {
    for (auto& s : sources)
        if (s && !s->enabled()) return s.get();
    auto* source = gameObject()->AddComponent<engine::AudioSource>();
    source->SetEnabled(false);
    source->playOnAwake = false;
    source->loop = true;
    if (engine::AudioSource* p = primarySource.get()) source->mute = p->mute;
    sources.emplace_back(source);
    return source;
}

namespace {
const auto registration = engine::RegisterComponent<TrackCartSound>("TrackCartSound")
                              .Field("maxSpeed", &TrackCartSound::maxSpeed)
                              .Field("rotationAmplification", &TrackCartSound::rotationAmplification)
                              .Field("accelerationAmplification", &TrackCartSound::accelerationAmplification)
                              .Field("clips", &TrackCartSound::clips);
}

}  // namespace Halvorn::Track
