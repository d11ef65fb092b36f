#pragma once
// Throws a junction when the player taps this object in the scene: a touch
// (or the mouse) that is pressed and released without travelling, not on a UI
// element, whose ray from the main camera first hits a collider of this object.

#include "engine/math.h"
#include "engine/object.h"

#include <map>

namespace Halvorn::Track {

class TrackSwitcher;

class TouchSwitch : public engine::Behaviour {
public:
    // A finger that travels further than this between press and release is a drag, not a tap.
    static constexpr float kTapSlop = 20.0f;  // pixels

    engine::Ref<TrackSwitcher> switcher;

    void Update() override;
    // True when a tap at this screen point reaches this object.
    bool Hits(const engine::Vector2& screenPoint) const;

private:
    std::map<int, engine::Vector2> pressedAt_;
};

}  // namespace Halvorn::Track
