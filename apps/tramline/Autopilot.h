#pragma once
// Plays a level as a player would, from what the HUD shows: raises the
// throttle, answers the help hands, restarts driving after a station stop,
// closes ads and the reward pop-up.
// It only reads the screen (visible elements, the slider) and acts through the
// same UI routing as a finger.

#include "engine/uisystem.h"
#include "engine/world.h"

#include <optional>
#include <string>

namespace tramline {

class Autopilot : public engine::Service {
public:
    // The throttle value used for cruising on levels whose throttle sets the speed.
    float cruise = 70.0f;

    int order() const override { return -250; }  // before the UI reads its queue
    void BeginFrame(engine::World& world) override;

    // Set once the level has ended: true for a completed level.
    std::optional<bool> result() const { return result_; }

private:
    // Closes a house ad once its close button shows, and the reward pop-up;
    // true while either is in the way.
    bool CloseAdsAndPopUps(engine::World& world, engine::ui::UISystem& ui);
    void Act(engine::World& world, const char* element, float value);
    std::optional<bool> result_;
    std::string levelScene_;
    double lastActionAt_ = -1;
};

}  // namespace tramline
