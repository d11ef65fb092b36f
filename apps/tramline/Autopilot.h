#pragma once
// Plays the game as a player would, from what the screen shows. In a level it
// raises the throttle, answers the help hands and restarts driving after a
// station stop. In the menu it presses play, drives the shown tram, picks the
// newest open level and, on the level-complete page, takes the next action.
// It only reads the screen (visible elements, the slider, the menu's open
// page) and acts through the same UI routing as a finger.

#include "engine/world.h"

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
    int completed() const { return completed_; }

private:
    void Drive(engine::World& world);
    void UseMenu(engine::World& world);
    void OnLevelEnded(bool completed);
    bool Tap(engine::World& world, const std::string& element);
    std::string NewestOpenLevelButton(engine::World& world) const;
    void Act(engine::World& world, const char* element, float value);

    std::optional<bool> result_;
    std::string lastScene_;
    int lastPage_ = -2;
    double pageSince_ = 0;
    double lastActionAt_ = -1;
    int completed_ = 0;
};

}  // namespace tramline
