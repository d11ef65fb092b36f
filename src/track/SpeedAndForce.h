#pragma once
// A drive or brake setting of a track piece: the speed it pushes carts towards
// and the force it may use. Pieces hold these by shared pointer because other
// components swap whole settings into a piece (stations) or rewrite the one a
// piece holds (the throttle), and both must see the same object.

#include "track/ActDirection.h"

#include "engine/serialize.h"

#include <memory>

namespace Halvorn::Track {

class SpeedAndForce {
public:
    float targetSpeed = 0;  // along the track, units per second
    float maxForce = 0;     // 0 disables the setting
    ActDirection direction = ActDirection::Both;

    // The sign in which the force may act for a cart moving at forwardSpeed:
    // 1, -1 or 0. The 0.001 margin lets a stationary cart be pushed either way.
    int IsActive(float forwardSpeed) const;
};

using SpeedAndForcePtr = std::shared_ptr<SpeedAndForce>;

}  // namespace Halvorn::Track

namespace engine {
// {"targetSpeed": S, "maxForce": F, "direction": 0|1|2} (each optional), or null.
// A copied piece gets its own setting, not a share of the original's.
template <>
struct FieldCodec<Halvorn::Track::SpeedAndForcePtr> {
    static std::string Read(const Json& j, Halvorn::Track::SpeedAndForcePtr& out, LoadContext& ctx);
    static void Copy(Halvorn::Track::SpeedAndForcePtr& dst, const Halvorn::Track::SpeedAndForcePtr& src,
                     const CloneMap&) {
        dst = src ? std::make_shared<Halvorn::Track::SpeedAndForce>(*src) : nullptr;
    }
};
}  // namespace engine
