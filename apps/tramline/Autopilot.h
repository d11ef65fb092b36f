#pragma once
// Plays a level as a player would, from what the HUD shows: raises the
// throttle, answers the help hands, restarts driving after a station stop,
// and stops to let an AI tram in sight pass.
// It only reads the screen (visible elements, the slider) and acts through the
// same UI routing as a finger.

#include "engine/world.h"

#include <optional>
#include <string>

namespace tramline {

class Autopilot : public engine::Service {
public:
    // The throttle value used for cruising on levels whose throttle sets the speed.
    float cruise = 70.0f;
    // How near (metres) a moving AI tram makes it stop and wait.
    static constexpr float kAiTramSight = 90.0f;

    int order() const override { return -250; }  // before the UI reads its queue
    void BeginFrame(engine::World& world) override;

    // Set once the level has ended: true for a completed level.
    std::optional<bool> result() const { return result_; }

private:
    void Act(engine::World& world, const char* element, float value);
    std::optional<bool> result_;
    std::string levelScene_;
    double lastActionAt_ = -1;
};

}  // namespace tramline
