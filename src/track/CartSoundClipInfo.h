#pragma once
// One layer of a cart's rolling sound: a loop whose volume follows the speed
// along a curve and whose pitch rises with the speed.

#include "engine/audio.h"
#include "engine/curve.h"

namespace Halvorn::Track {

struct CartSoundClipInfo {
    engine::AudioClipRef clip;
    float referenceSpeedPercent = 0.5f;  // fraction of maxSpeed at which the clip plays at its own pitch
    float speedScale = 1.0f;             // how strongly the pitch follows the speed
    engine::AnimationCurve volumeVsSpeed;
    engine::Ref<engine::AudioSource> currentSource;

    // Volume 0 at rest and at full speed, 0.5 at the reference speed, level at each key.
    void GenerateCurve();
    // The pitch at `speed` of `maxSpeed`.
    float PitchAt(float speed, float maxSpeed) const;
};

}  // namespace Halvorn::Track

namespace engine {
// {"clip": "sounds/x.wav", "referenceSpeedPercent": 0.5, "speedScale": 1, "volumeVsSpeed": [[0, 0], ...]}
template <>
struct FieldCodec<Halvorn::Track::CartSoundClipInfo> {
    static std::string Read(const Json& j, Halvorn::Track::CartSoundClipInfo& out, LoadContext& ctx);
    static void Copy(Halvorn::Track::CartSoundClipInfo& dst, const Halvorn::Track::CartSoundClipInfo& src,
                     const CloneMap& map);
};
}  // namespace engine
