#pragma once
// A curve of keys (time, value, slopes in and out) joined by cubic Hermite
// segments, for tunables that vary smoothly with a parameter (a sound's
// volume against speed). Before the first key and after the last it holds
// their values.

#include "engine/serialize.h"

#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
public:
    std::vector<Keyframe> keys;  // in time order

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {}
    bool empty() const { return keys.empty(); }
    float Evaluate(float time) const;
};

// [[time, value], [time, value, inTangent, outTangent], ...]
template <>
struct FieldCodec<AnimationCurve> {
    static std::string Read(const Json& j, AnimationCurve& out, LoadContext& ctx);
    static void Copy(AnimationCurve& dst, const AnimationCurve& src, const CloneMap&) { dst = src; }
};

}  // namespace engine
