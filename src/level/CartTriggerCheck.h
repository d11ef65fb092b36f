#pragma once
// The player's tram's trigger handler: acts on the names of the trigger
// volumes the tram enters (brake, station, park, switches, failures, AI trams,
// help pop-ups, coupling strength). Names are compared exactly.

#include "engine/object.h"

#include <vector>

namespace engine {
class Joint;
}

namespace Halvorn::Track {

class TrackCart;

class CartTriggerCheck : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Behaviour>> allChars;  // every passenger walker of the scene
    std::vector<engine::Ref<TrackCart>> allCarts;
    std::vector<engine::Ref<engine::Joint>> allJoints;  // configurable and distance joints
    engine::Ref<engine::GameObject> explostion;  // template of the explosion effect
    std::vector<engine::Ref<engine::GameObject>> StationDropCharacters;
    std::vector<engine::Ref<engine::GameObject>> stationPickCharacters;

    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void SetChars();
    void SetCharacters();
    void DisableTurnLeftObj();
    void DisableTurnRightObj();
    void LevelFailed();
    // The end a wrecking trigger's level data schedules (WreckEnd).
    void WreckFailed();

private:
    void BrakeCurrentTrack();
    // Lets the riders of that stop off and its waiting passengers in (0: every stop's).
    void ChangePassengers(int stop);
    void FreezeAllCarts();
};

}  // namespace Halvorn::Track
