#pragma once
// The driver's readouts on the HUD: the lead cart's speed in km/h and how
// far the next stop (the station, then the park) lies ahead along the route.
// The distance counts the metres the cart has run since the level started
// against the route distances the level builder wrote.

#include "engine/object.h"

#include <string>
#include <vector>

namespace engine {
class Rigidbody;
}

namespace Halvorn::Track {

class HudReadout : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> cart;
    engine::Ref<engine::GameObject> speedText, stopText;
    std::vector<float> stops;  // metres along the route from the lead cart's start, in order
    std::vector<std::string> stopNames;
    float travelled = 0;

    void FixedUpdate() override;
    void Update() override;

    float Speed() const;  // metres per second
    // The next stop still ahead, or -1 once all are passed.
    int NextStop() const;
    static std::string SpeedLabel(float metresPerSecond);
    static std::string StopLabel(const std::string& name, float metres);

    // What a label was made from: it is formatted again only when the number
    // it shows changes (or something else rewrote the text). Unkeyed labels
    // are made every frame.
    struct Shown {
        bool keyed = false;
        long long key = 0;
        int stop = 0;
        std::string name;
        std::string text;
    };

private:
    engine::Rigidbody* Body() const;
    mutable engine::Ref<engine::Rigidbody> body_;
    Shown speedShown_, stopShown_;
};

}  // namespace Halvorn::Track
