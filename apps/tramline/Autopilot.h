#pragma once
// Plays a level as a player would, from what the HUD shows: raises the
// throttle, answers the help hands, restarts driving after a station stop.
// Started in the menu it also plays the menu (MenuPilot), level after level.
// It only reads the screen (visible elements, the slider, the menu's open
// page) and acts through the same UI routing as a finger.

#include "engine/world.h"
#include "tramline/MenuPilot.h"

#include <optional>
#include <string>

namespace tramline {

class Autopilot : public engine::Service {
public:
    // The throttle value used for cruising on levels whose throttle sets the speed.
    float cruise = 70.0f;
    // From the menu: stop after this many completed levels (0: keep going).
    int levels = 0;
    // Started inside a level (--level): the run ends when that level ends.
    bool singleLevel = true;

    int order() const override { return -250; }  // before the UI reads its queue
    void BeginFrame(engine::World& world) override;

    // Set once the run has ended: true when every level it played was completed.
    std::optional<bool> result() const { return result_; }
    // Levels that ended (completed) so far.
    int completed() const { return played_; }

private:
    // Follows the scene changes and the levels' outcomes, and plays the menu;
    // true while a level is being driven.
    bool InLevel(engine::World& world);
    void Act(engine::World& world, const char* element, float value);
    std::optional<bool> result_;
    std::string levelScene_;
    MenuPilot menu_;
    int played_ = 0;
    double lastActionAt_ = -1;
};

}  // namespace tramline
