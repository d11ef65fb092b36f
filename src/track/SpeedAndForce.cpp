/*
 * Decides whether and which way a drive or brake acts at a given speed, and reads such settings
 * from level data. IsActive answers with a sign: 1 forward, -1 backward, 0 for no action.
 */
#include "track/SpeedAndForce.h"

namespace Halvorn::Track {

int SpeedAndForce::IsActive(float forwardSpeed) const {
    if (maxForce == 0) return 0;
    switch (direction) {
        // The margin of 0.001 treats a near standstill as standing: at -0.0005 both Both and
        // Forward give 1, while at -0.01 they give -1 and 0.
        case ActDirection::Both: return forwardSpeed + 0.001f < 0 ? -1 : 1;
        case ActDirection::Forward: return forwardSpeed + 0.001f >= 0 ? 1 : 0;
        case ActDirection::Backward: return forwardSpeed - 0.001f <= 0 ? -1 : 0;
    }
    return 0;
}

}  // namespace Halvorn::Track

namespace engine {

std::string FieldCodec<Halvorn::Track::SpeedAndForcePtr>::Read(const Json& j, Halvorn::Track::SpeedAndForcePtr& out,
                                                              LoadContext& ctx) {
    if (j.is_null()) {
        out.reset();
        return {};
    }
    if (!j.is_object()) return "expected {\"targetSpeed\": S, \"maxForce\": F, \"direction\": D} or null";
    // Built aside, so an error leaves the previous settings in place; null above clears them.
    auto value = std::make_shared<Halvorn::Track::SpeedAndForce>();
    for (auto& [key, item] : j.items()) {
        std::string e;
        if (key == "targetSpeed") e = FieldCodec<float>::Read(item, value->targetSpeed, ctx);
        else if (key == "maxForce") e = FieldCodec<float>::Read(item, value->maxForce, ctx);
        else if (key == "direction") e = FieldCodec<Halvorn::Track::ActDirection>::Read(item, value->direction, ctx);
        else e = "unknown key '" + key + "'";
        if (!e.empty()) return key + ": " + e;
    }
    out = std::move(value);
    return {};
}

}  // namespace engine
