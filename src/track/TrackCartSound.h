#pragma once
// A cart's layered rolling sound: each layer's loop fades in and out with the
// speed along its curve and rises in pitch with it; the felt acceleration and
// the turning make the whole louder. Off the rails it fades out. It keeps
// silent while the game's sound switch is off.

#include "track/CartSoundClipInfo.h"

#include "engine/audio.h"
#include "engine/object.h"

#include <cstdint>
#include <vector>

namespace engine {
class Rigidbody;
}

namespace Halvorn::Track {

class TrackCart;

class TrackCartSound : public engine::Behaviour {
public:
    float maxSpeed = 60;
    float rotationAmplification = 0.01f;
    float accelerationAmplification = 0.01f;
    std::vector<CartSoundClipInfo> clips;
    engine::Ref<engine::AudioSource> primarySource;
    engine::Ref<TrackCart> cart;
    engine::Ref<engine::Rigidbody> cartRB;
    float baseVolume = 1;
    float trackiness = 0;
    engine::Vector3 lastVelocity{0, 0, 0};
    engine::Quaternion lastRotation{0, 0, 0, 0};
    std::vector<engine::Ref<engine::AudioSource>> sources;

    // What the last physics step worked out, for logs and tests.
    float lastSpeed = 0;
    float lastIntensity = 0;

    void Start() override;
    void FixedUpdate() override;

private:
    float IntensityModifier();
    void UpdateLayer(CartSoundClipInfo& layer, float speed, float intensity);
    void Silence();
    engine::AudioSource* AllocateSource();
    // The game's sound switch, read again only when the store says it may have changed.
    bool SoundsOn();

    std::uint64_t switchRevision_ = 0;
    bool soundsOn_ = false;
};

}  // namespace Halvorn::Track
