/*
 * Plays the game through its UI, one look and at most one in-level move a frame. BeginFrame finds
 * the watched elements, deals with ads and pop-ups, follows the scene, and then tries help,
 * junction and throttle in that order until one acts. Seen answers what is visible from that look,
 * and Act, Tap and PushStick carry out the moves and note the time in lastActionAt_, which Ready
 * uses to space them out. Once result_ is set, nothing more is done.
 */
#include "tramline/Autopilot.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/transform.h"
#include "engine/uisystem.h"
#include "engine/prefs.h"
#include "level/GameManager.h"
#include "level/AiTramAnimation.h"
#include "level/LevelRoute.h"
#include "menu/PrefKeys.h"
#include "menu/SceneNames.h"
#include "menu/SceneVocabulary.h"
#include "track/SpeedControl.h"
#include "track/TrackSwitcher.h"

#include <fmt/format.h>

#include <cmath>

namespace tramline {

using Halvorn::Track::GameManager;
using Halvorn::Track::SpeedControl;
using Halvorn::Track::TrackSwitcher;
namespace Names = Halvorn::Track::SceneVocabulary;
namespace SceneNames = Halvorn::Track::SceneNames;

namespace {

// Far enough to pass the stick's switching threshold at any screen size.
constexpr float kStickPush = 1000.0f;

// The names of Autopilot::Watched, in its order.
constexpr std::string_view kWatchedNames[] = {
    "HouseAdPicture", "HouseAdClose", "CoinsAddedClose", "WelcomeGiftClaim", "RateClose", "ShareClose",
    "MenuAdClose", Names::AiPopUp, Names::TurningPopUp, Names::SwitchHand, Names::TurnLeftArrow,
    Names::TurnRightArrow, Names::DriverStick, Names::AccelHand, Names::BrakeHand, Names::TimerText,
};

}  // namespace

// Compares the active scene's name with the one seen last frame. A level is judged when its scene
// has been left, by the outcome that GameManager still holds then.
bool Autopilot::InLevel(engine::World& world) {
    const std::string scene = world.scenes().GetActiveScene()->name;
    const bool entered = scene != levelScene_;
    // levelScene_ still holds the previous scene here, so this has to be worked out before the
    // assignment below.
    const bool leftLevel = entered && SceneNames::LevelNumber(levelScene_) > 0;
    levelScene_ = scene;
    const auto& o = GameManager::outcome;
    // Leaving a level that was neither completed nor failed is not counted and does not end the
    // run.
    if (leftLevel && (o.completed() || o.failed())) {
        engine::Log::Info("autopilot: level {} {}{}", o.level, o.completed() ? "completed" : "failed",
                          o.failed() ? " (" + o.reason + ")" : fmt::format(" with {:.0f} s left", o.timeLeft));
        ++played_;
        // One failure ends the run as false. A completed level ends it as true when only one level
        // was asked for or the count is reached: with levels at 3, after the third. With levels at
        // 0 and singleLevel off, play goes on.
        if (o.failed()) result_ = false;
        else if (singleLevel || (levels > 0 && played_ >= levels)) result_ = true;
        if (result_) return false;
    }
    if (SceneNames::LevelNumber(scene) > 0) {
        if (entered) {
            engine::Log::Info("autopilot: driving {} with tram {}", scene,
                              engine::Preferences::GetInt(Halvorn::Track::PrefKeys::CurrentTram));
            // A new level starts as if the throttle were out of reach, and a stick held in the old
            // scene is forgotten, since there is nothing left to release.
            throttleHidden_ = true;
            stickHeld_ = false;
        }
        return true;
    }
    // The menu is not played while an ad or pop-up is in the way. A menu step that returns false
    // ends the run as failed.
    if (scene == SceneNames::Menu && !adInTheWay_ && !menu_.Step(world)) result_ = false;
    return false;
}

namespace {

// An AI tram in sight that is still moving: a driver waits for it to pass.
bool AiTramOnItsWay(engine::World& world) {
    // Distance is measured from this cart; without one there is nothing to hold back.
    engine::GameObject* lead = world.Find("Cart1");
    if (!lead) return false;
    // Trams at speed 0 are passed over, or one parked within the 90 metres would keep the player's
    // tram standing.
    for (auto* ai : world.FindObjectsOfType<Halvorn::Track::AiTramAnimation>())
        if (ai->speed > 0 &&
            engine::Vec3::Distance(ai->transform()->position(), lead->transform()->position()) < Autopilot::kAiTramSight)
            return true;
    return false;
}

}  // namespace

void Autopilot::BeginFrame(engine::World& world) {
    if (result_) return;
    Look(world);
    // Must come before InLevel, which reads adInTheWay_. InLevel is still called with an ad up, so
    // a scene change behind it is noticed.
    adInTheWay_ = CloseAdsAndPopUps(world);
    if (!InLevel(world) || adInTheWay_) return;
    // A player needs a moment between two moves of the same finger.
    if (!Ready(world)) return;
    // A pushed stick is let go only once Ready allows it, so the push lasts at least a quarter of
    // a second. Help, junctions and throttle wait until it is released.
    if (stickHeld_) {
        engine::ui::UISystem::Of(world).Release(Names::DriverStick);
        stickHeld_ = false;
        lastActionAt_ = world.clock().unscaledTime;
        return;
    }
    if (AnswerHelp(world) || ThrowJunction(world)) return;
    Drive(world);
}

// A search that finds nothing is remembered too, so a missing object is not searched for again
// until the activation version or the world changes.
engine::GameObject* Autopilot::ControlObject(engine::World& world) const {
    if (controlWorld_ != &world || controlVersion_ != world.activationVersion()) {
        control_ = world.Find(Names::Control);
        controlWorld_ = &world;
        controlVersion_ = world.activationVersion();
    }
    return control_;
}

void Autopilot::Look(engine::World& world) const {
    // Catches a name added to only one of the two lists. It does not check their order, which has
    // to match the enum because Seen indexes by it.
    static_assert(std::size(kWatchedNames) == kWatchedCount);
    engine::ui::UISystem::Of(world).FindElements(kWatchedNames, watched_);
    lookedAt_ = &world;
    lookedHierarchy_ = world.hierarchyVersion();
    lookedActivation_ = world.activationVersion();
    asked_ = shown_ = 0;
}

bool Autopilot::Seen(Watched what) const {
    // The pointers in watched_ belong to the versions noted by Look; after a change they may no
    // longer be good, so they are found again before one is used. BeginFrame calls Look first, as
    // lookedAt_ starts out null.
    if (lookedAt_->hierarchyVersion() != lookedHierarchy_ || lookedAt_->activationVersion() != lookedActivation_)
        Look(*lookedAt_);
    // Each name has its own bit: kDriverStick is 12, so its bit is 0x1000. asked_ tells "hidden"
    // from "not yet checked", so visibility is worked out once per look. The masks hold 32 names
    // at most.
    const std::uint32_t bit = 1u << what;
    if (!(asked_ & bit)) {
        asked_ |= bit;
        if (watched_[what] && engine::ui::UISystem::IsVisible(*watched_[what])) shown_ |= bit;
    }
    return (shown_ & bit) != 0;
}

// lastActionAt_ starts at -1, so a first move at time 0 is already allowed.
bool Autopilot::Ready(engine::World& world) const { return world.clock().unscaledTime - lastActionAt_ >= 0.25; }

bool Autopilot::AnswerHelp(engine::World& world) {
    if (Seen(kAiPopUp)) {
        Tap(world, Names::AiPopUpClose);
        return true;
    }
    if (Seen(kTurningPopUp)) {
        Tap(world, Names::TurningPopUpClose);
        return true;
    }
    // The switch help waits for the stick pushed right.
    if (Seen(kSwitchHand)) {
        PushStick(world, kStickPush);
        return true;
    }
    return false;
}

// Gives the index of the position to throw to, or -1 to leave the junction alone. A visible arrow
// wins over the route: left is 0 and right is 1.
int Autopilot::WantedPosition(engine::World& world, const SpeedControl& control, const TrackSwitcher& junction) const {
    int wanted = -1;
    if (Seen(kTurnLeftArrow)) wanted = 0;
    else if (Seen(kTurnRightArrow)) wanted = 1;
    else if (auto* route = world.FindObjectOfType<Halvorn::Track::LevelRoute>()) wanted = route->PositionAt(control.currentTrackToSwitch);
    const int count = static_cast<int>(junction.positions.size());
    // Covers both "no advice" and a position that this junction does not have. For wrongBranch, 0
    // becomes 1 and anything else becomes 0; a junction with a single position has no other to
    // take.
    if (wanted < 0 || wanted >= count) return -1;
    // Any other position: the first one that is not the route's.
    if (wrongBranch && count > 1) wanted = wanted == 0 ? 1 : 0;
    return wanted;
}

bool Autopilot::ThrowJunction(engine::World& world) {
    engine::GameObject* controlObject = ControlObject(world);
    auto* control = controlObject ? controlObject->GetComponent<SpeedControl>() : nullptr;
    if (!control || !control->canSwitch || !Seen(kDriverStick)) return false;
    const int number = control->currentTrackToSwitch;
    TrackSwitcher* junction = number == 1 ? control->tSwitcher.get() : number == 2 ? control->tSwitcher2.get() : nullptr;
    // A junction in motion is left to finish, and one already set as wanted is not touched again,
    // or it would be tapped every quarter of a second.
    if (!junction || junction->switching) return false;
    const int wanted = WantedPosition(world, *control, *junction);
    if (wanted < 0 || wanted == junction->desiredPosition) return false;
    engine::Log::Info("autopilot: junction {} to position {}", number, wanted);
    // The buttons reach the first junction; the stick reaches whichever is next.
    if (number == 1) Tap(world, wanted == 0 ? Names::SwitchLeftButton : Names::SwitchRightButton);
    else PushStick(world, wanted == 0 ? -kStickPush : kStickPush);
    return true;
}

// Solves the throttle's formula for the slider value. With a reference frame time of 0.02 and a
// gain of 10, a cruising speed of 12 needs 12 / 0.2 = 60. Without a route, a speed or a positive
// gain it falls back on cruise, which also avoids dividing by zero.
float Autopilot::CruiseValue(engine::World& world, const engine::ui::Slider& slider) const {
    auto* route = world.FindObjectOfType<Halvorn::Track::LevelRoute>();
    engine::GameObject* controlObject = ControlObject(world);
    auto* control = controlObject ? controlObject->GetComponent<SpeedControl>() : nullptr;
    if (!route || route->cruiseSpeed <= 0 || !control || control->cartSpeedCalculator <= 0)
        return std::min(cruise, slider.maxValue);
    // The throttle writes value x reference frame time x gain.
    return slider.ClampValue(route->cruiseSpeed / (SpeedControl::kReferenceFrameTime * control->cartSpeedCalculator));
}

void Autopilot::Drive(engine::World& world) {
    auto& ui = engine::ui::UISystem::Of(world);
    engine::GameObject* sliderObject = ui.FindElement(Names::ThrottleSlider);
    auto* slider = sliderObject ? sliderObject->GetComponent<engine::ui::Slider>() : nullptr;
    if (!slider || !slider->isActiveAndEnabled() || !slider->interactable) {
        throttleHidden_ = true;
        return;
    }
    float middle = (slider->minValue + slider->maxValue) * 0.5f;
    const float cruiseValue = CruiseValue(world, *slider);
    // The branches stand in order of urgency: waiting for an AI tram comes before any help hand.
    // Each one compares the slider first, so a throttle already in place is not dragged again.
    if (AiTramOnItsWay(world)) {
        if (slider->value() != slider->minValue) Act(world, Names::ThrottleSlider, slider->minValue);
    } else if (Seen(kAccelHand)) {
        if (slider->value() != middle) Act(world, Names::ThrottleSlider, middle);
    } else if (Seen(kBrakeHand)) {
        if (slider->value() != slider->minValue) Act(world, Names::ThrottleSlider, slider->minValue);
    } else if (Seen(kTimerText) && throttleHidden_ && slider->value() > slider->minValue) {
        // Back from a stop with the throttle where it was: down first, so that
        // raising it again writes the targets.
        Act(world, Names::ThrottleSlider, slider->minValue);
    } else if (Seen(kTimerText) && slider->value() < cruiseValue * 0.5f) {
        // Driving with the throttle down: after a station stop, or at the start
        // of a level without help hands.
        Act(world, Names::ThrottleSlider, cruiseValue);
    }
    // Cleared last because the branches above still need it. After a stop with the throttle up,
    // this frame pulls it to the minimum; a later one finds it below half the cruising value and
    // raises it.
    if (Seen(kTimerText)) throttleHidden_ = false;
}

bool Autopilot::CloseAdsAndPopUps(engine::World& world) {
    // A full-screen ad covers the HUD: wait for its close button, as a player does.
    const bool adUp = Seen(kHouseAdPicture);
    // With a full-screen ad up, close stays null until its button shows, and the pop-ups are not
    // looked at.
    const char* close = adUp && Seen(kHouseAdClose) ? "HouseAdClose" : nullptr;
    // The framework's pop-ups: the reward, the first start's gift (claimed, as
    // a player would), the rate and share offers and the menu advertisement.
    if (!adUp)
        for (Watched popUp : {kCoinsAddedClose, kWelcomeGiftClaim, kRateClose, kShareClose, kMenuAdClose})
            if (Seen(popUp)) {
                // data() serves as a C string here because the names of these five pop-ups are
                // whole string literals.
                close = kWatchedNames[popUp].data();
                break;
            }
    if (close && Ready(world)) Tap(world, close);
    // True even when nothing was tapped, because the button is not there yet or the last move was
    // too recent, so the caller keeps its hands off the controls.
    return adUp || close;
}

void Autopilot::Act(engine::World& world, const char* element, float value) {
    engine::Log::Info("autopilot: {} to {}", element, value);
    engine::ui::UISystem::Of(world).SetSliderByDrag(element, value);
    lastActionAt_ = world.clock().unscaledTime;
}

void Autopilot::Tap(engine::World& world, const char* element) {
    engine::Log::Info("autopilot: tap {}", element);
    engine::ui::UISystem::Of(world).Tap(element);
    lastActionAt_ = world.clock().unscaledTime;
}

void Autopilot::PushStick(engine::World& world, float dx) {
    auto& ui = engine::ui::UISystem::Of(world);
    engine::Log::Info("autopilot: stick {}", dx > 0 ? "right" : "left");
    // The stick counts as held only when both the press and the drag were taken.
    if (ui.Press(Names::DriverStick) && ui.Drag(Names::DriverStick, dx, 0)) stickHeld_ = true;
    lastActionAt_ = world.clock().unscaledTime;
}

}  // namespace tramline
