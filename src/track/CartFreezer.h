#pragma once
// Keeps staged carts immobile until a given cart reaches a given piece, then
// lets them go for good.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class Track;
class TrackCart;

class CartFreezer : public engine::Behaviour {
public:
    std::vector<engine::Ref<TrackCart>> cartsToFreeze;
    engine::Ref<TrackCart> unlockCar;
    engine::Ref<Track> unlockPoint;

    void Start() override;
    void Update() override;

private:
    void SetFrozen(bool frozen);
};

}  // namespace Halvorn::Track
