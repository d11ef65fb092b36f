/*
 * Turns the names of trigger volumes the cart enters into level events. Awake collects the carts,
 * joints and passengers, and OnTriggerEnter compares the entered object's name with each known
 * trigger in turn, using those lists. Station triggers brake the track piece under the lead cart
 * and may switch passengers over; help triggers show a hint and set the time scale to zero;
 * failure triggers mark the GameManager, freeze the carts and may schedule the end of the level
 * through Invoke. Most branches check for the manager, HUD or control first, so a scene lacking
 * one skips just that part.
 */
#include "level/CartTriggerCheck.h"

#include "engine/trace.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "level/AiTriggerCheck.h"
#include "level/CrashSteps.h"
#include "level/GameManager.h"
#include "level/UiController.h"
#include "level/WreckEnd.h"
#include "menu/PrefKeys.h"
#include "menu/SceneVocabulary.h"
#include "track/SpeedControl.h"
#include "track/Track.h"
#include "track/TrackCart.h"
#include "tram/CartPhysicChanger.h"
#include "tram/StopNumber.h"

namespace Halvorn::Track {

using namespace SceneVocabulary;

namespace {

// Components of the passenger and camera subsystems are reached by their
// registered names, so a level plays the same whether or not they exist.
void SetEnabledByType(engine::GameObject* g, std::string_view type, bool on) {
    if (!g) return;
    for (engine::Behaviour* b : engine::BehavioursNamed(*g, type)) b->SetEnabled(on);
}

// Keeps references instead of raw pointers, because the lists outlive this call and their users
// test each entry before touching it.
std::vector<engine::Ref<engine::GameObject>> Tagged(const char* tag) {
    std::vector<engine::Ref<engine::GameObject>> out;
    for (engine::GameObject* g : engine::GameObject::FindGameObjectsWithTag(tag)) out.emplace_back(g);
    return out;
}

void Show(engine::GameObject* g) {
    if (g) g->SetActive(true);
}

// The fixed joint of the coupling ("joint") that this joint hinges on or sits on.
// A coupling's strength belongs there: the level watches that joint, so a
// coupling must never come apart at its rod or a hinge instead.
engine::FixedJoint* CouplingHold(engine::Joint& joint) {
    // Both conditions must hold: the object is named exactly "joint" and carries a FixedJoint.
    // Otherwise the result is null.
    auto hold = [](engine::GameObject* g) -> engine::FixedJoint* {
        return g && g->name == "joint" ? g->GetComponent<engine::FixedJoint>() : nullptr;
    };
    // The joint's own object is tried before the body it connects to. Null tells the caller that
    // there is no separate hold and that the limits belong on the joint itself.
    if (engine::FixedJoint* own = hold(joint.gameObject())) return own;
    engine::Rigidbody* other = joint.connectedBody();
    return other ? hold(other->gameObject()) : nullptr;
}

}  // namespace

// Fills the lists at once, then repeats the passenger search after one second, so that tagged
// objects which turn up in between are included. The cart and joint lists are not refreshed later.
void CartTriggerCheck::Awake() {
    Invoke(&CartTriggerCheck::SetChars, 0.1f);
    StationDropCharacters = Tagged(Tags::StationDropCharacters);
    stationPickCharacters = Tagged(Tags::StationPickCharacters);
    allCarts.clear();
    // Called without the includeInactive argument, so carts that are inactive at this moment stay
    // out of the list, and FreezeAllCarts will not reach them.
    for (TrackCart* c : world().FindObjectsOfType<TrackCart>()) allCarts.emplace_back(c);
    allJoints.clear();
    // Both joint kinds share one list through their base type. An object with two configurable
    // joints appears twice, which the break-limit code in OnTriggerEnter takes into account.
    for (engine::ConfigurableJoint* j : world().FindObjectsOfType<engine::ConfigurableJoint>()) allJoints.emplace_back(j);
    for (engine::DistanceJoint* j : world().FindObjectsOfType<engine::DistanceJoint>()) allJoints.emplace_back(j);
    Invoke(&CartTriggerCheck::SetCharacters, 1.0f);
}

// Rebuilds the list from objects active at the time of the call, matching the behaviours by
// registered name so that their type need not be known here.
void CartTriggerCheck::SetChars() {
    allChars.clear();
    for (engine::GameObject* g : world().Ordered())
        if (g->activeInHierarchy())
            for (engine::Behaviour* b : engine::BehavioursNamed(*g, "CharactersAi")) allChars.emplace_back(b);
}

void CartTriggerCheck::SetCharacters() {
    StationDropCharacters = Tagged(Tags::StationDropCharacters);
    stationPickCharacters = Tagged(Tags::StationPickCharacters);
}

// Goes from the lead cart to the track piece it is on and then to that piece's brakes; a missing
// link ends the call quietly. The zero target is stored on the piece, not on the cart, so it stays
// there until something else sets it.
void CartTriggerCheck::BrakeCurrentTrack() {
    engine::GameObject* lead = engine::GameObject::Find(LeadCart);
    TrackCart* cart = lead ? lead->GetComponent<TrackCart>() : nullptr;
    Track* piece = cart ? cart->CurrentTrack() : nullptr;
    if (piece && piece->brakes) piece->brakes->targetSpeed = 0.0f;
}

// On a line with several stops each passenger changes only at its own.
void CartTriggerCheck::ChangePassengers(int stop) {
    // Passengers getting off swap behaviours: the walking one goes off before the exit one comes
    // on, so both are not left running on the same passenger.
    for (auto& g : StationDropCharacters) {
        if (!g || !StopNumber::Serves(stop, StopNumber::Of(g.get()))) continue;
        SetEnabledByType(g, "CharactersAi", false);
        SetEnabledByType(g, "CharacterExit", true);
    }
    for (auto& g : stationPickCharacters)
        if (g && StopNumber::Serves(stop, StopNumber::Of(g.get()))) SetEnabledByType(g, "CharactersAi", true);
}

void CartTriggerCheck::FreezeAllCarts() {
    CrashSteps::FreezeAllCarts(allCarts);
    CrashSteps::HoldCouplings();
}

void CartTriggerCheck::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    engine::GameObject* entered = other->gameObject();
    const std::string& name = entered->name;
    GameManager* gm = GameManager::_instance;

    if (name == Triggers::Brake) {
        // The slider is enabled even when there is no GameManager; only the help flag and the hand
        // animation depend on one.
        if (engine::GameObject* s = engine::GameObject::Find(ThrottleSlider))
            if (auto* slider = s->GetComponent<engine::ui::Slider>()) slider->SetEnabled(true);
        engine::Log::Info("apply breaks");
        if (gm) {
            gm->firstBreakHelp = true;
            Show(gm->handStopAnimation);
        }
        // Set last, after the slider and the hint are ready. This class never restores the scale,
        // so resuming is up to whatever handles the hint.
        engine::Time::SetTimeScale(0.0f);
        engine::Log::Info("{} triggerd", name);
    }
    if (name == Triggers::Park) {
        engine::Log::Info("parked");
        engine::Trace::Note(world(), "park");
        if (gm) gm->CartParked();
        BrakeCurrentTrack();
    }
    if (name == Triggers::StationStop) {
        engine::Log::Info("station 1 ");
        const int stop = StopNumber::Of(entered);
        // The stop number is added only when positive: stop 2 is traced as "station1 stop 2",
        // while 0 gives plain "station1".
        engine::Trace::Note(world(), "station arrival", stop > 0 ? "station1 stop " + std::to_string(stop) : "station1");
        BrakeCurrentTrack();
        if (gm) gm->ReachedStation();
        ChangePassengers(stop);
    }
    if (name == Triggers::StationHold) BrakeCurrentTrack();
    if (name == Triggers::SwitchHelp) {
        GameManager::gameIsActive = false;
        if (gm) {
            gm->firstSwitchHelp = true;
            Show(gm->trackSwitchRightAnim);
        }
        engine::Time::SetTimeScale(0.0f);
    }
    if (name == Triggers::NextJunction) {
        // Each entry adds one, so the index keeps step with the line only if a junction's trigger
        // is entered once per passage.
        if (SpeedControl* control = UiController::Control()) control->currentTrackToSwitch += 1;
        engine::Log::Info("switched current track ");
    }
    if (name == Triggers::TrackCrossed) {
        engine::Log::Info("{} triggerd", name);
        if (gm) {
            gm->isLevelFailed = true;
            gm->FailBecause("track crossed");
        }
        FreezeAllCarts();
        // The carts are already frozen; the one-second delay leaves the failure visible before the
        // level ends.
        Invoke(&CartTriggerCheck::LevelFailed, 1.0f);
    }
    if (name == Triggers::LevelFailed) {
        engine::Trace::Note(world(), "crash", name);
        if (Progress::LevelSoundsOn())
            if (engine::GameObject* crash = engine::GameObject::Find(CrashSound))
                if (auto* source = crash->GetComponent<engine::AudioSource>()) source->Play();
        if (gm) {
            gm->isLevelFailed = true;
            gm->FailBecause("crash");
            CrashSteps::WatchCrash();
        }
        if (explostion) {
            engine::GameObject* boom = world().Instantiate(*explostion, transform()->position(), transform()->rotation());
            boom->SetActive(true);
        }
        FreezeAllCarts();
        // The trigger's own WreckEnd supplies the delay. Without that component, this branch
        // schedules no end of the level itself.
        if (auto* end = entered->GetComponent<WreckEnd>()) Invoke(&CartTriggerCheck::WreckFailed, end->seconds);
    }
    if (name == Triggers::AiBrake) {
        GameManager::gameIsActive = false;
        if (UiController* hud = UiController::Hud()) Show(hud->aiPopUp);
        engine::Time::SetTimeScale(0.0f);
    }
    if (name == Triggers::Turning) {
        GameManager::gameIsActive = false;
        if (UiController* hud = UiController::Hud()) Show(hud->turningPopUp);
        engine::Time::SetTimeScale(0.0f);
    }
    if (name == Triggers::TakeLeft) {
        if (UiController* hud = UiController::Hud()) Show(hud->takeLeftObj);
        // This hint does not pause the game, so it is hidden by a timed call instead.
        Invoke(&CartTriggerCheck::DisableTurnLeftObj, 4.0f);
    }
    if (name == Triggers::TakeRight) {
        if (UiController* hud = UiController::Hud()) Show(hud->TakeRightObj);
        Invoke(&CartTriggerCheck::DisableTurnRightObj, 4.0f);
    }
    // The two triggers work as a pair: one opens the stretch where switching is allowed and the
    // other closes it, with the flag holding in between.
    if (name == Triggers::CanSwitch)
        if (SpeedControl* control = UiController::Control()) control->canSwitch = true;
    if (name == Triggers::CannotSwitch)
        if (SpeedControl* control = UiController::Control()) control->canSwitch = false;
    if (name == Triggers::AiTram)
        if (auto* ai = entered->GetComponent<AiTriggerCheck>()) ai->ActivateAiTram();
    // A wrecked train's couplings stay held for good (CrashSteps::HoldCouplings).
    if (name == Triggers::CartPhysicChanger && !CrashSteps::TrainWrecked()) {
        if (auto* changer = entered->GetComponent<CartPhysicChanger>()) {
            // One number from the trigger becomes both the force and the torque limit. With 500, a
            // rod connected to a "joint" object gives that object's FixedJoint 500 for both, and
            // the rod's own limits stay as they were.
            float value = static_cast<float>(changer->breakTorque);
            for (auto& j : allJoints) {
                if (!j) continue;
                // Of several configurable joints on one object, the first speaks for all.
                engine::Joint* first = j.get();
                // Two configurable joints on one object both resolve to the first, which is simply
                // set twice to the same value. A distance joint is used as it is.
                if (dynamic_cast<engine::ConfigurableJoint*>(first)) first = j->GetComponent<engine::ConfigurableJoint>();
                if (engine::FixedJoint* hold = CouplingHold(*first)) {
                    hold->breakTorque = value;
                    hold->breakForce = value;
                } else {
                    first->breakForce = value;
                    first->breakTorque = value;
                }
            }
        }
    }
}

void CartTriggerCheck::DisableTurnLeftObj() {
    // The HUD is looked up again because it may have gone in the seconds since the hint was shown.
    if (UiController* hud = UiController::Hud())
        if (hud->takeLeftObj) hud->takeLeftObj->SetActive(false);
}

void CartTriggerCheck::DisableTurnRightObj() {
    if (UiController* hud = UiController::Hud())
        if (hud->TakeRightObj) hud->TakeRightObj->SetActive(false);
}

// Invoke is given a method without arguments, so each failure reason has its own small method.
void CartTriggerCheck::LevelFailed() { RunLevelFailedRoutine("track crossed"); }

void CartTriggerCheck::WreckFailed() { RunLevelFailedRoutine("crash"); }

namespace {
const auto registration =
    engine::RegisterComponent<CartTriggerCheck>("CartTriggerCheck").Field("explostion", &CartTriggerCheck::explostion);
}

}  // namespace Halvorn::Track
