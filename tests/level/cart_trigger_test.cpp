/*
 * Checks how the lead cart reacts to the names of the volumes it enters. The tests build a small
 * two-cart level, make an object with a given name and hand its collider straight to the handler,
 * so no cart has to drive there. What follows is read from the game manager, the HUD, the clock,
 * the bodies and the log. Delayed effects are reached by running frames of 1/64 s. Tests with a
 * table of rows usually call SetUp again for each row, which reloads the level and renews the
 * shared pointers.
 */
#include "LevelFixture.h"

#include "engine/audio.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "level/CartTriggerCheck.h"
#include "level/UiController.h"
#include "menu/PrefKeys.h"
#include "track/SpeedControl.h"
#include "track/Track.h"
#include "track/TrackCart.h"
#include "tram/CartPhysicChanger.h"
#include "tram/CharacterExit.h"
#include "tram/CharactersAi.h"
#include "tram/StopNumber.h"

#include <cmath>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

// The trigger handler reaches the passenger walkers by their registered names.
using Walker = CharactersAi;
using Exit = CharacterExit;

class Triggers : public LevelFixture {
protected:
    void SetUp() override { Load(); }
    // Hides the base class's Load, since these tests build their level from a description instead
    // of reading the fixture scene. Calling it again replaces the level, so pointers taken from
    // the previous one must be fetched anew.
    void Load(const std::function<void(engine::Json&)>& edit = {}) {
        LevelFixture::SetUp();
        auto d = engine::Json::parse(R"({"level": 2, "line": [{"straight": 60}, {"straight": 60}], "train": {"carts": 2}})");
        ASSERT_TRUE(LoadBuilt(d, "Triggers.json", "Triggers", edit));
        // Both pointers are read after the load, as they belong to the scene just built. The run
        // that follows rounds 0.1 s to 6 frames, so the level's objects have had their first
        // updates before a test touches them.
        handler = Find("Cart1")->GetComponent<CartTriggerCheck>();
        gm = GameManager::_instance;
        Run(0.1);
    }
    // The handler's reaction to entering a volume whose object has this name.
    engine::GameObject* Enter(const std::string& name, int stop = 0) {
        // The stop number has to be in place before the handler is called, because the handler
        // reacts within that call. With stop 0 the object gets no StopNumber at all, which stands
        // for a volume that belongs to every stop.
        engine::GameObject* g = world.CreateGameObject(name);
        if (stop > 0) g->AddComponent<StopNumber>()->stop = stop;
        auto* box = g->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        handler->OnTriggerEnter(box);
        return g;
    }
    // Looked up on each call and not kept, because the piece under the cart belongs to the current
    // level and SetUp may have replaced it.
    Track* CurrentPiece() { return Find("Cart1")->GetComponent<TrackCart>()->CurrentTrack(); }
    SpeedControl* Control() { return Find("Control")->GetComponent<SpeedControl>(); }
    // Starts inactive, so that finding the object active later proves that the handler showed it.
    engine::GameObject* Hidden(const char* name) {
        engine::GameObject* g = world.CreateGameObject(name);
        g->SetActive(false);
        return g;
    }
    bool Frozen(const char* cart) {
        // Compares the whole set of constraints: a body with just some axes frozen does not count
        // as frozen.
        return Find(cart)->GetComponent<engine::Rigidbody>()->constraints == engine::RigidbodyConstraints::FreezeAll;
    }
    CartTriggerCheck* handler = nullptr;
    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(Triggers, BrakeTriggerShowsTheBrakeHelpAndStopsTime) {
    gm->_hud->SetActive(true);
    auto* slider = world.FindObjectOfType<engine::ui::Slider>(true);
    // Switched off first, so the check below shows that the trigger turned it on and not that it
    // was on from the start.
    slider->SetEnabled(false);
    Enter("brakeTrigger");
    EXPECT_TRUE(slider->enabled()) << "re-enabled even after it was disabled";
    EXPECT_TRUE(gm->firstBreakHelp);
    EXPECT_TRUE(gm->handStopAnimation->activeSelf());
    EXPECT_EQ(world.clock().timeScale, 0.0f);
    EXPECT_TRUE(log->Contains("apply breaks"));
    EXPECT_TRUE(log->Contains("brakeTrigger triggerd"));
}

TEST_F(Triggers, StationParkAndHoldRowsBrakeTheCurrentPiece) {
    const struct {
        const char* name;
        bool station, park;
    } rows[] = {{"station1", false, false}, {"station1Trigger", true, false}, {"parkTrigger", false, true}};
    // A fresh level for each row keeps a call scheduled by "station1Trigger" from still being
    // pending when "parkTrigger" is checked. The speed of 9 is there so that the 0 afterwards must
    // come from the handler.
    for (auto& r : rows) {
        SetUp();
        CurrentPiece()->brakes->targetSpeed = 9;
        Enter(r.name);
        EXPECT_EQ(CurrentPiece()->brakes->targetSpeed, 0.0f) << r.name;
        EXPECT_EQ(gm->IsInvoking(&GameManager::StationComplete), r.station) << r.name;
        EXPECT_EQ(gm->IsInvoking(&GameManager::LevelComplete), r.park) << r.name;
    }
    EXPECT_TRUE(log->Contains("parked"));
}

TEST_F(Triggers, StationMovesOnlyThePassengersTaggedOneSecondAfterTheStart) {
    SetUp();
    auto passenger = [&](const char* name, const char* tag) {
        engine::GameObject* g = world.CreateGameObject(name);
        g->tag = tag;
        // The eighth letter tells the two tags apart: "StationDropCharacters" has a D at index 7,
        // "StationPickCharacters" a P. A rider therefore starts with its walker on, a boarder with
        // it off.
        g->AddComponent<Walker>()->SetEnabled(tag[7] == 'D');  // riders walk, boarders wait
        g->AddComponent<Exit>()->SetEnabled(false);
        return g;
    };
    engine::GameObject* rider = passenger("rider", "StationDropCharacters");
    engine::GameObject* boarder = passenger("boarder", "StationPickCharacters");
    Run(1.0);  // the handler re-reads the tags 1 s after the start
    // Has the same tag as the boarder but comes after the handler's look at 1 s: 6 frames in Load
    // and 64 here make about 1.09 s. Its walker must stay off although the station is reached.
    engine::GameObject* late = passenger("late", "StationPickCharacters");
    Enter("station1Trigger");
    EXPECT_TRUE(log->Contains("station 1 "));
    EXPECT_FALSE(rider->GetComponent<Walker>()->enabled());
    EXPECT_TRUE(rider->GetComponent<Exit>()->enabled());
    EXPECT_TRUE(boarder->GetComponent<Walker>()->enabled());
    EXPECT_FALSE(late->GetComponent<Walker>()->enabled()) << "tagged after the handler looked";
}

// On a line with several stops each trigger and passenger carries its stop;
// one without belongs to every stop.
TEST_F(Triggers, AStationChangesOnlyThePassengersOfItsOwnStop) {
    // Equal numbers match, and a 0 on either side matches everything: trigger 0 with passenger 2
    // changes the passenger, trigger 1 with passenger 2 does not.
    const struct {
        int trigger;  // the stop the trigger stands for, 0: none
        int passenger;
        bool changes;
    } rows[] = {{1, 1, true}, {2, 2, true}, {1, 2, false}, {2, 1, false}, {0, 2, true}, {2, 0, true}, {0, 0, true}};
    for (auto& r : rows) {
        SetUp();
        auto passenger = [&](const char* name, const char* tag, bool walking) {
            engine::GameObject* g = world.CreateGameObject(name);
            g->tag = tag;
            if (r.passenger > 0) g->AddComponent<StopNumber>()->stop = r.passenger;
            g->AddComponent<Walker>()->SetEnabled(walking);
            g->AddComponent<Exit>()->SetEnabled(false);
            return g;
        };
        engine::GameObject* rider = passenger("rider", "StationDropCharacters", true);
        engine::GameObject* boarder = passenger("boarder", "StationPickCharacters", false);
        Run(1.0);
        Enter("station1Trigger", r.trigger);
        const std::string row = "trigger " + std::to_string(r.trigger) + ", passenger " + std::to_string(r.passenger);
        // A change swaps the rider's walker for its exit, so the two flags are opposites; the
        // boarder, which starts with its walker off, gets it switched on.
        EXPECT_EQ(rider->GetComponent<Exit>()->enabled(), r.changes) << row;
        EXPECT_EQ(rider->GetComponent<Walker>()->enabled(), !r.changes) << row;
        EXPECT_EQ(boarder->GetComponent<Walker>()->enabled(), r.changes) << row;
    }
}

TEST_F(Triggers, HelpAndWarningRowsStopTimeAndShowTheirObjects) {
    gm->_hud->SetActive(true);  // these come while driving, with the HUD up
    auto* hud = world.FindObjectOfType<UiController>(true);
    hud->aiPopUp = Hidden("ai");
    hud->turningPopUp = Hidden("turn");
    // The objects are given as functions because they are looked up when the row runs, after the
    // pop-ups above have been put in place.
    const struct {
        const char* name;
        std::function<engine::GameObject*()> shown;
    } rows[] = {{"breakTrigger", [&] { return gm->trackSwitchRightAnim.get(); }},
                {"AiBrakeTrigger", [&] { return hud->aiPopUp.get(); }},
                {"turningTrigger", [&] { return hud->turningPopUp.get(); }}};
    for (auto& r : rows) {
        // The row before has stopped time and the game. Both are set back, and the object is
        // hidden, so each row has to bring about all three effects itself.
        world.clock().timeScale = 1.0f;
        GameManager::gameIsActive = true;
        r.shown()->SetActive(false);
        Enter(r.name);
        EXPECT_EQ(world.clock().timeScale, 0.0f) << r.name;
        EXPECT_FALSE(GameManager::gameIsActive) << r.name;
        EXPECT_TRUE(r.shown()->activeSelf()) << r.name;
    }
    EXPECT_TRUE(gm->firstSwitchHelp);
}

TEST_F(Triggers, TurnArrowsShowForFourSeconds) {
    gm->_hud->SetActive(true);
    auto* hud = world.FindObjectOfType<UiController>(true);
    hud->takeLeftObj = Hidden("left");
    hud->TakeRightObj = Hidden("right");
    Enter("takeLeftTrigger");
    Enter("takeRightTrigger");
    EXPECT_TRUE(hud->takeLeftObj->activeSelf());
    EXPECT_TRUE(hud->TakeRightObj->activeSelf());
    // Unlike the help rows, the arrows leave time running, and their four seconds need it. The
    // runs below are rounded to 250 and 13 frames, which puts the checks at about 3.91 s and 4.11
    // s.
    EXPECT_EQ(world.clock().timeScale, 1.0f);
    Run(3.9);
    EXPECT_TRUE(hud->takeLeftObj->activeSelf());
    Run(0.2);
    EXPECT_FALSE(hud->takeLeftObj->activeSelf());
    EXPECT_FALSE(hud->TakeRightObj->activeSelf());
}

TEST_F(Triggers, SwitchRows) {
    // Counted from the loaded value: with 1 at the start, two entries must give 3. The second
    // entry shows that the same name works again and is not used up by the first.
    int start = Control()->currentTrackToSwitch;
    Enter("trackSwitchChanger");
    Enter("trackSwitchChanger");
    EXPECT_EQ(Control()->currentTrackToSwitch, start + 2);
    EXPECT_EQ(log->Count("switched current track "), 2);
    Enter("cannotSwitch");
    EXPECT_FALSE(Control()->canSwitch);
    Enter("canSwitch");
    EXPECT_TRUE(Control()->canSwitch);
}

TEST_F(Triggers, CrossingFreezesTheTrainAndFailsOneSecondLater) {
    Enter("trackCrossedTrigger");
    EXPECT_TRUE(gm->isLevelFailed);
    // The carts are checked before time runs on, since they go away with the level when the menu
    // is loaded. The outcome is static and can still be read then.
    EXPECT_TRUE(Frozen("Cart1"));
    EXPECT_TRUE(Frozen("Cart2"));
    Run(0.95);
    EXPECT_FALSE(log->Contains("+++failed"));
    Run(0.1);
    EXPECT_TRUE(log->Contains("+++failed"));
    EXPECT_TRUE(GameManager::outcome.failed());
    EXPECT_EQ(GameManager::outcome.reason, "track crossed");
    EXPECT_GT(GameManager::outcome.timeLeft, 0.0f);
    EXPECT_EQ(world.scenes().GetActiveScene()->name, "Menu");
}

TEST_F(Triggers, CrashPlaysItsSoundOnlyWhenLevelSoundsAreOn) {
    for (int music : {0, 1}) {
        SetUp();
        // Must follow SetUp, which installs an empty preference store. The stored value works the
        // other way round from what one may expect: 0 lets the crash sound play, 1 keeps it
        // silent.
        engine::Preferences::SetInt(PrefKeys::MusicKey, music);
        engine::GameObject* boom = Hidden("Explosion");
        handler->explostion = boom;
        // The same world serves both rounds, so the sound is counted as the difference from here
        // and not as a total.
        int before = world.Get<engine::AudioSystem>().PlayCount("crash");
        Enter("levelFailedTrigger");
        EXPECT_EQ(world.Get<engine::AudioSystem>().PlayCount("crash") - before, music == 0 ? 1 : 0) << music;
        EXPECT_TRUE(gm->isLevelFailed);
        EXPECT_TRUE(Frozen("Cart1"));
        int copies = 0;
        // The copy has the name of its template, so the template is left out by its address;
        // objects that are not active do not count either.
        for (engine::GameObject* g : world.Ordered())
            if (g->name == "Explosion" && g != boom && g->activeInHierarchy()) ++copies;
        EXPECT_EQ(copies, 1) << "one explosion spawned";
        Run(3);
        EXPECT_FALSE(log->Contains("+++failed")) << "no end of level scheduled here";
    }
}

TEST_F(Triggers, CouplingStrengthGoesToEveryConfigurableJoint) {
    // The handler collects the configurable and distance joints that the scene has when it is created.
    Load([](engine::Json& scene) {
        // Each added object gets a body without gravity, so it does not fall while the level runs
        // its first frames.
        for (const char* name : {"Coupling1", "Coupling2"})
            scene["objects"].push_back(engine::Json::parse(std::string(R"({"name": ")") + name + R"(", "components": [
                {"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "ConfigurableJoint"}]})"));
    });
    // Enter calls the handler before the volume has a changer. The strength arrives with the
    // second, direct call, once the component is there.
    engine::GameObject* zone = Enter("cartPhysicChanger");
    zone->AddComponent<CartPhysicChanger>()->breakTorque = 777;
    handler->OnTriggerEnter(zone->GetComponent<engine::Collider>());
    // The two added and the rod of the train's coupling.
    ASSERT_EQ(handler->allJoints.size(), 3u);
    for (const char* name : {"Coupling1", "Coupling2"}) {
        auto* joint = Find(name)->GetComponent<engine::ConfigurableJoint>();
        EXPECT_EQ(joint->breakForce, 777.0f) << name;
        EXPECT_EQ(joint->breakTorque, 777.0f) << name;
    }
    // The coupling's strength is its fixed joint's; its rod never gives way first.
    auto* hold = Find("joint")->GetComponent<engine::FixedJoint>();
    // The changer holds one number, breakTorque, and the handler uses it for both limits: 777
    // becomes the break force as well as the break torque.
    EXPECT_EQ(hold->breakForce, 777.0f);
    EXPECT_EQ(hold->breakTorque, 777.0f);
    auto* rod = Find("joint")->GetComponent<engine::DistanceJoint>();
    ASSERT_TRUE(rod);
    EXPECT_TRUE(std::isinf(rod->breakForce));
    EXPECT_TRUE(std::isinf(rod->breakTorque));
}

TEST_F(Triggers, ACouplingWeakenedByTheChangerBreaksAtItsFixedJointAndIsReported) {
    engine::GameObject* zone = Enter("cartPhysicChanger");
    zone->AddComponent<CartPhysicChanger>()->breakTorque = 20000;
    handler->OnTriggerEnter(zone->GetComponent<engine::Collider>());
    auto* lead = Find("Cart1")->GetComponent<engine::Rigidbody>();
    const engine::Vector3 ahead = Find("Cart1")->transform()->forward();
    // The push of 400000 N is twenty times the coupling's strength of 20000 N. It is given again
    // before every frame, each as long as one default physics step, and the direction is taken
    // once so that it stays the same throughout.
    for (int i = 0; i < 10; ++i) {
        lead->AddForce(ahead * 400000.0f);
        world.Frame(engine::Clock::kDefaultFixedDelta);
    }
    EXPECT_FALSE(Find("joint")->GetComponent<engine::FixedJoint>()) << "the fixed joint gave way";
    EXPECT_TRUE(Find("joint")->GetComponent<engine::DistanceJoint>()) << "the rod held";
    EXPECT_TRUE(log->Contains("coupling broken (20000 N)"));
}

TEST_F(Triggers, NamesMatchOnlyWithTheirExactCase) {
    CurrentPiece()->brakes->targetSpeed = 9;
    // Close misses of handled names: another case, an extra letter, a space at the end. The values
    // below are those of a level in which nothing was triggered, such as 9 for the brakes and 1
    // for the switch.
    for (const char* name : {"BrakeTrigger", "PARKTRIGGER", "Station1Trigger", "tracksSwitchChanger", "brakeTrigger "})
        Enter(name);
    EXPECT_EQ(CurrentPiece()->brakes->targetSpeed, 9.0f);
    EXPECT_EQ(world.clock().timeScale, 1.0f);
    EXPECT_FALSE(gm->firstBreakHelp);
    EXPECT_EQ(Control()->currentTrackToSwitch, 1);
}
