#pragma once
// Plays a level as a player would, from what the HUD shows: raises the
// throttle, answers the help hands, closes the help pop-ups, restarts driving
// after a station stop, stops to let an AI tram in sight pass, and throws each
// junction in time to the position that the turn arrows show or, before they
// show, that the level's route gives. Started in the menu it also plays the
// menu (MenuPilot), level after level. It closes ads and the reward pop-up as
// a player does, and acts only through the same UI routing as a finger.

#include "engine/uisystem.h"
#include "engine/world.h"
#include "tramline/MenuPilot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace engine::ui {
class Slider;
}

namespace Halvorn::Track {
class SpeedControl;
class TrackSwitcher;
}

namespace tramline {

class Autopilot : public engine::Service {
public:
    // The throttle value used for cruising when the level gives no speed to drive at.
    float cruise = 70.0f;
    // From the menu: stop after this many completed levels (0: keep going).
    int levels = 0;
    // Started inside a level (--level): the run ends when that level ends.
    bool singleLevel = true;
    // How near (metres) a moving AI tram makes it stop and wait.
    static constexpr float kAiTramSight = 90.0f;
    // For tests: take a branch other than the route's at every junction
    // (forbidden ones included), after answering any switch help.
    bool wrongBranch = false;

    int order() const override { return -250; }  // before the UI reads its queue
    void BeginFrame(engine::World& world) override;

    // Set once the run has ended: true when every level it played was completed.
    std::optional<bool> result() const { return result_; }
    // Levels that ended (completed) so far.
    int completed() const { return played_; }

private:
    // Closes a house ad once its close button shows, and the framework's
    // pop-ups (claiming the welcome gift); true while one is in the way.
    bool CloseAdsAndPopUps(engine::World& world);
    // Follows the scene changes and the levels' outcomes, and plays the menu;
    // true while a level is being driven.
    bool InLevel(engine::World& world);
    // Each returns true when it acted this frame.
    bool AnswerHelp(engine::World& world);
    bool ThrowJunction(engine::World& world);
    void Drive(engine::World& world);
    // The slider value that makes the throttle write the level's cruising speed.
    float CruiseValue(engine::World& world, const engine::ui::Slider& slider) const;
    int WantedPosition(engine::World& world, const Halvorn::Track::SpeedControl& control,
                       const Halvorn::Track::TrackSwitcher& junction) const;
    void Act(engine::World& world, const char* element, float value);
    void Tap(engine::World& world, const char* element);
    void PushStick(engine::World& world, float dx);
    bool Ready(engine::World& world) const;
    // The throttle's object, looked up again only when objects come, go or
    // switch on or off: a name search walks every object of the level.
    engine::GameObject* ControlObject(engine::World& world) const;

    // What the autopilot looks for on the screen. The UI finds all of it in
    // one pass a frame, before the autopilot acts, and each is asked whether
    // it shows when first needed: what the autopilot does within the frame
    // (taps, drags) takes effect at the UI's next frame, so the answers hold.
    // Should objects come, go or switch on or off meanwhile, it looks again.
    enum Watched : unsigned {
        kHouseAdPicture, kHouseAdClose, kCoinsAddedClose, kWelcomeGiftClaim, kRateClose, kShareClose, kMenuAdClose,
        kAiPopUp, kTurningPopUp, kSwitchHand, kTurnLeftArrow, kTurnRightArrow, kDriverStick, kAccelHand, kBrakeHand,
        kTimerText, kWatchedCount
    };
    void Look(engine::World& world) const;
    bool Seen(Watched what) const;

    // The element of each Watched name, the world and its versions when they
    // were found, and a bit per name for asked and for shown.
    mutable std::array<engine::GameObject*, kWatchedCount> watched_{};
    mutable engine::World* lookedAt_ = nullptr;
    mutable std::uint64_t lookedHierarchy_ = 0, lookedActivation_ = 0;
    mutable std::uint32_t asked_ = 0, shown_ = 0;
    std::optional<bool> result_;
    std::string levelScene_;
    MenuPilot menu_;
    int played_ = 0;
    bool adInTheWay_ = false;  // an ad or the reward pop-up covers the screen this frame
    double lastActionAt_ = -1;
    bool stickHeld_ = false;
    mutable engine::GameObject* control_ = nullptr;
    mutable std::uint64_t controlVersion_ = 0;
    mutable const engine::World* controlWorld_ = nullptr;
    // The throttle was out of reach (opening, station stop): a stop's hold lasts
    // until the throttle moves again.
    bool throttleHidden_ = true;
};

}  // namespace tramline
