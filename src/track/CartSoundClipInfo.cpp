/*
 * Computes the volume curve and pitch of one rolling sound layer, and teaches the engine to read
 * such a layer from JSON and to copy it when objects are cloned.
 */
#include "track/CartSoundClipInfo.h"

namespace Halvorn::Track {

void CartSoundClipInfo::GenerateCurve() {
    volumeVsSpeed = engine::AnimationCurve({{0, 0, 0, 0}, {referenceSpeedPercent, 0.5f, 0, 0}, {1, 0, 0, 0}});
}

// Pitch is linear in speed and equals 1 at the reference speed. With a reference of 0.5, a scale
// of 0.5 and maxSpeed 20, speed 10 gives 1 and speed 20 gives 1.5. A zero reference would divide
// by zero, so it returns 1; maxSpeed must not be zero.
float CartSoundClipInfo::PitchAt(float speed, float maxSpeed) const {
    if (referenceSpeedPercent == 0 || speedScale == 0) return 1;
    return (1 - speedScale) + speedScale * speed / (referenceSpeedPercent * maxSpeed);
}

}  // namespace Halvorn::Track

namespace engine {

std::string FieldCodec<Halvorn::Track::CartSoundClipInfo>::Read(const Json& j, Halvorn::Track::CartSoundClipInfo& out,
                                                                 LoadContext& ctx) {
    if (!j.is_object()) return "expected a sound layer: {\"clip\", \"referenceSpeedPercent\", \"speedScale\", \"volumeVsSpeed\"}";
    // Resetting first gives omitted keys their defaults instead of old values.
    out = {};
    for (auto& [key, item] : j.items()) {
        std::string e;
        if (key == "clip") e = FieldCodec<AudioClipRef>::Read(item, out.clip, ctx);
        else if (key == "referenceSpeedPercent") e = FieldCodec<float>::Read(item, out.referenceSpeedPercent, ctx);
        else if (key == "speedScale") e = FieldCodec<float>::Read(item, out.speedScale, ctx);
        else if (key == "volumeVsSpeed") e = FieldCodec<AnimationCurve>::Read(item, out.volumeVsSpeed, ctx);
        else e = "unknown key";
        if (!e.empty()) return key + ": " + e;
    }
    return {};
}

void FieldCodec<Halvorn::Track::CartSoundClipInfo>::Copy(Halvorn::Track::CartSoundClipInfo& dst,
                                                         const Halvorn::Track::CartSoundClipInfo& src, const CloneMap& map) {
    dst = src;
    // The plain copy still points to the original's audio source, so the reference is mapped to
    // the clone's.
    dst.currentSource.Reset(map.Map(src.currentSource.get()));
}

}  // namespace engine
