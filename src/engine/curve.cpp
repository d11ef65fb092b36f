/*
 * Evaluates a keyed curve by finding the two keys around a time and blending their values and
 * slopes, and reads such curves from JSON. Evaluate relies on the time order that Read enforces.
 */
#include "engine/curve.h"

#include <algorithm>

namespace engine {

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The end checks above guarantee a key on both sides. Among keys of equal time the last
    // becomes a, so the curve can jump there.
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float t = (time - a.time) / span;
    const float t2 = t * t, t3 = t2 * t;
    // Slopes are per unit of time, hence the factor span. Keys (0, 0) and (2, 10) with flat slopes
    // give t = 0.5 and value 5 at time 1.
    return (2 * t3 - 3 * t2 + 1) * a.value + (t3 - 2 * t2 + t) * a.outTangent * span + (-2 * t3 + 3 * t2) * b.value +
           (t3 - t2) * b.inTangent * span;
}

std::string FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& out, LoadContext&) {
    if (!j.is_array()) return "expected a curve: [[time, value], [time, value, inTangent, outTangent], ...]";
    out.keys.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& k = j[i];
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            return "key " + std::to_string(i) + ": expected [time, value] or [time, value, inTangent, outTangent]";
        for (const Json& n : k)
            if (!n.is_number()) return "key " + std::to_string(i) + ": expected numbers";
        Keyframe key{k[0].get<float>(), k[1].get<float>(), 0, 0};
        if (k.size() == 4) key.inTangent = k[2].get<float>(), key.outTangent = k[3].get<float>();
        if (!out.keys.empty() && key.time < out.keys.back().time)
            return "key " + std::to_string(i) + ": keys must be in time order";
        out.keys.push_back(key);
    }
    return {};
}

}  // namespace engine
