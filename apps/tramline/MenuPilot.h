#pragma once
// The autopilot's hand in the menu: on the menu page it presses play, in the
// garage it steps to the tram chosen last and drives it, in the level
// selection it picks the newest open level, and on the result pages it takes
// the next action. It waits out each page's entrance and click lock.

#include "engine/world.h"

#include <string>

namespace tramline {

class MenuPilot {
public:
    // One look at the menu; acts at most once. False when no level is left to play.
    bool Step(engine::World& world);

private:
    void Tap(engine::World& world, const std::string& element);
    std::string NewestOpenLevelButton(engine::World& world) const;

    int lastPage_ = -2;
    double pageSince_ = 0;
    double lastActionAt_ = -1;
};

}  // namespace tramline
