/*
 * Works the HUD's buttons and stick through UISystem, or feeds keys and gamepad input, then runs a
 * frame and checks the junctions, camera, clock and knob. The level is built from a small JSON
 * line, and SpeedControl is given two junctions that write down their requests, which Calls
 * collects and empties. SetUp runs the whole opening first, because the HUD stays hidden until it
 * ends. Help is raised by handing a named trigger straight to the cart, so no test has to drive
 * there.
 */
#include "LevelFixture.h"

#include "engine/input.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "engine/uisystem.h"
#include "level/CartTriggerCheck.h"
#include "level/InvectorJoystick.h"
#include "level/UiController.h"
#include "track/SpeedControl.h"
#include "track/TrackSwitcher.h"
#include "tramline/InputReplay.h"

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

// Counts the requests a junction gets, instead of swinging.
class RecordingSwitcher : public TrackSwitcher {
public:
    std::vector<std::string> calls;
    void Switch() override { calls.push_back("Switch"); }
    void Switch0() override { calls.push_back("Switch0"); }
    void Switch1() override { calls.push_back("Switch1"); }
};

// A built level, driven until the HUD is up; the first and second junction record.
class Hud : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        auto d = engine::Json::parse(R"({"level": 2, "line": [{"straight": 60}, {"straight": 60}], "train": {"carts": 2}})");
        ASSERT_TRUE(LoadBuilt(d, "Hud.json", "Hud"));
        gm = GameManager::_instance;
        // The search includes inactive objects, because the HUD is still hidden at this point.
        hud = world.FindObjectOfType<UiController>(true);
        control = Find("Control")->GetComponent<SpeedControl>();
        first = world.CreateGameObject("Junction1")->AddComponent<RecordingSwitcher>();
        second = world.CreateGameObject("Junction2")->AddComponent<RecordingSwitcher>();
        control->tSwitcher = first;
        control->tSwitcher2 = second;
        Run(8.5);  // the opening: boarding, doors, camera flight
        ASSERT_TRUE(gm->_hud->activeSelf());
        // Looked up only now: Find skips inactive objects, and the stick is hidden with the HUD
        // during the opening.
        stick = Find("Stick")->GetComponent<InvectorJoystick>();
    }
    engine::ui::UISystem& ui() { return engine::ui::UISystem::Of(world); }
    void Frame() { Run(kDt); }
    // The knob dragged dx pixels sideways from rest and held there for a frame.
    void Push(float dx, float dy = 0) {
        // Pushes up to the next LetGo share one press. dx counts from the rest position, so 99 and
        // then 101 moves the knob 2 pixels further, not to 200.
        if (!pressed_) {
            ASSERT_TRUE(ui().Press("Stick"));
            pressed_ = true;
        }
        ASSERT_TRUE(ui().Drag("Stick", dx, dy));
        Frame();
    }
    void LetGo() {
        ASSERT_TRUE(ui().Release("Stick"));
        pressed_ = false;
        Frame();
    }
    // Returns the requests since the last call and empties both lists. They are grouped by
    // junction, the first one's before the second's, so the order in time between the junctions is
    // lost.
    std::vector<std::string> Calls() {
        std::vector<std::string> all;
        for (auto& c : first->calls) all.push_back("1:" + c);
        for (auto& c : second->calls) all.push_back("2:" + c);
        first->calls.clear();
        second->calls.clear();
        return all;
    }
    float Horizontal() { return world.Get<engine::Input>().GetAxisRaw("Horizontal"); }
    // Hands the trigger box to the cart's check directly, so nothing has to collide. The boxes
    // differ only in the name of their object, which is what picks the help shown.
    void EnterTrigger(const char* name) {
        engine::GameObject* g = world.CreateGameObject(name);
        auto* box = g->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        Find("Cart1")->GetComponent<CartTriggerCheck>()->OnTriggerEnter(box);
    }

    GameManager* gm = nullptr;
    UiController* hud = nullptr;
    SpeedControl* control = nullptr;
    RecordingSwitcher* first = nullptr;
    RecordingSwitcher* second = nullptr;
    InvectorJoystick* stick = nullptr;
    bool pressed_ = false;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(Hud, TheButtonsReachTheirOperationsAndTheSwitchOnesOnlyWhileSwitchingIsAllowed) {
    const struct {
        const char* button;
        Strings expected;
    } rows[] = {{"SwitchLeft", {"1:Switch0"}}, {"SwitchRight", {"1:Switch1"}}};
    for (bool allowed : {true, false}) {
        control->canSwitch = allowed;
        for (auto& r : rows) {
            ASSERT_TRUE(ui().Tap(r.button));
            Frame();
            EXPECT_EQ(Calls(), allowed ? r.expected : Strings{}) << r.button << (allowed ? "" : " while not allowed");
        }
        hud->SwitchTrack();
        EXPECT_EQ(Calls(), allowed ? Strings{"1:Switch"} : Strings{});
    }
}

TEST_F(Hud, TheCameraButtonMovesOnlyThePositionBetweenTheDrivingAndTheDriverView) {
    engine::GameObject* cam = hud->cam.get();
    ASSERT_EQ(cam, Find("MainCamera"));
    const engine::Quaternion rotation = cam->transform()->rotation();
    const engine::Vector3 driver = world.FindWithTag("driverCam")->transform()->position();
    const engine::Vector3 driving = world.FindWithTag("mainCameraPos")->transform()->position();
    EXPECT_EQ(hud->camIndx, 1);
    ASSERT_TRUE(ui().Tap("CamButton"));
    Frame();
    EXPECT_EQ(hud->camIndx, 2);
    EXPECT_LT(engine::Vec3::Distance(cam->transform()->position(), driver), 0.05f);
    // It changes carts (the cab's), which leaves only rounding in the rotation.
    EXPECT_LT(engine::Quat::Angle(cam->transform()->rotation(), rotation), 0.01f);
    EXPECT_TRUE(log->Contains("cam 2"));
    // Called directly and checked without a frame in between: the camera moves within the call.
    hud->ChangeCam();
    EXPECT_EQ(hud->camIndx, 1);
    EXPECT_LT(engine::Vec3::Distance(cam->transform()->position(), driving), 0.05f);
    EXPECT_TRUE(log->Contains("cam 1"));
}

TEST_F(Hud, PauseLogsAndDoesNothingMoreDuringAStationStop) {
    // Only the flag of a station stop is set. The button must still log, while time runs on and
    // the HUD stays.
    GameManager::gameIsActive = false;
    ASSERT_TRUE(ui().Tap("PauseButton"));
    Frame();
    EXPECT_TRUE(log->Contains("pause game"));
    EXPECT_EQ(world.clock().timeScale, 1.0f);
    EXPECT_TRUE(gm->_hud->activeSelf());
}

TEST_F(Hud, MusicWithoutAPlaylistObjectDoesNothing) {
    ASSERT_TRUE(ui().Tap("MusicButton"));
    Frame();
    EXPECT_FALSE(log->Contains("no music player"));
}

TEST_F(Hud, EachHelpPopUpStopsTimeUntilItsCloseButtonIsPressed) {
    const struct {
        const char *trigger, *popUp, *close;
    } rows[] = {{"AiBrakeTrigger", "AiPopUp", "AiPopUpClose"}, {"turningTrigger", "TurningPopUp", "TurningPopUpClose"}};
    for (auto& r : rows) {
        EnterTrigger(r.trigger);
        Frame();
        EXPECT_TRUE(ui().IsVisible(r.popUp)) << r.trigger;
        // Time is stopped here, yet the close button has to work: taps and frames go on at scale
        // 0.
        EXPECT_EQ(world.clock().timeScale, 0.0f);
        EXPECT_FALSE(GameManager::gameIsActive);
        ASSERT_TRUE(ui().Tap(r.close));
        Frame();
        EXPECT_FALSE(ui().IsVisible(r.popUp)) << r.close;
        EXPECT_EQ(world.clock().timeScale, 1.0f);
        EXPECT_TRUE(GameManager::gameIsActive);
    }
}

TEST_F(Hud, TurnArrowsOfTheHudShowForFourSeconds) {
    EnterTrigger("takeRightTrigger");
    Frame();
    EXPECT_TRUE(ui().IsVisible("TurnRight"));
    EXPECT_FALSE(ui().IsVisible("TurnLeft"));
    Run(4.1);
    EXPECT_FALSE(ui().IsVisible("TurnRight"));
}

TEST_F(Hud, TheStickThrowsTheFirstJunctionOnlyPastLocalX100AndSpringsBack) {
    const engine::Vector3 rest = stick->transform()->position();
    EXPECT_FLOAT_EQ(stick->MovementRange, 128.0f) << "a tenth of the 1280-pixel screen";
    // 99 and 101 lie on either side of the threshold of 100. The axis is the offset over the
    // range, 99 / 128 = 0.773, and is published below the threshold too.
    Push(99);
    EXPECT_EQ(Calls(), Strings{});
    EXPECT_NEAR(Horizontal(), 99.0f / 128.0f, 1e-5f);
    EXPECT_TRUE(log->Contains("going straight"));
    Push(101);
    EXPECT_EQ(Calls(), Strings{"1:Switch1"});
    EXPECT_TRUE(log->Contains("taking right"));
    // 400 is cut to 128, so the axis reads 128 / 128 = 1 rather than 3.125.
    Push(400);  // beyond the travel: held at the range
    EXPECT_NEAR(stick->transform()->localPosition().x, 128.0f, 1e-3f);
    EXPECT_NEAR(Horizontal(), 1.0f, 1e-5f);
    EXPECT_EQ(Calls(), Strings{"1:Switch1"}) << "every drag event past the threshold asks again";
    Push(-101);
    EXPECT_EQ(Calls(), Strings{"1:Switch0"});
    EXPECT_TRUE(log->Contains("taking left"));
    LetGo();
    // The comparison is exact: one frame after the release the knob is back at its rest, not still
    // on the way.
    EXPECT_EQ(stick->transform()->position(), rest);
    EXPECT_EQ(Horizontal(), 0.0f);
    EXPECT_EQ(Calls(), Strings{}) << "letting go throws nothing";
}

TEST_F(Hud, TheStickFollowsTheJunctionCounterAndThrowsNothingPastTheSecond) {
    const struct {
        int counter;
        Strings right, left;
    } rows[] = {{1, {"1:Switch1"}, {"1:Switch0"}}, {2, {"2:Switch1"}, {"2:Switch0"}}, {3, {}, {}}};
    for (auto& r : rows) {
        // The counter picks the junction: 1 the first, 2 the second, 3 neither. The axis reads 120
        // / 128 = 0.9375 in all three rows, so it does not depend on a junction being there.
        control->currentTrackToSwitch = r.counter;
        Push(120);
        EXPECT_EQ(Calls(), r.right) << "counter " << r.counter;
        EXPECT_NEAR(Horizontal(), 120.0f / 128.0f, 1e-5f);
        Push(-120);
        EXPECT_EQ(Calls(), r.left) << "counter " << r.counter;
        LetGo();
    }
}

TEST_F(Hud, AnOnlyHorizontalStickMovesSidewaysAndPublishesOnlyTheHorizontalAxis) {
    auto& input = world.Get<engine::Input>();
    EXPECT_TRUE(input.AxisExists("Horizontal"));
    EXPECT_FALSE(input.AxisExists("Vertical"));
    const float restY = stick->transform()->position().y;
    // The vertical 60 pixels must be dropped: y stays exactly at rest, and only 50 / 128 = 0.39 is
    // published.
    Push(50, 60);
    EXPECT_EQ(stick->transform()->position().y, restY);
    EXPECT_NEAR(Horizontal(), 50.0f / 128.0f, 1e-5f);
    LetGo();
}

TEST_F(Hud, TheStickKeepsItsAxisThroughAHiddenHudAndComesBackToRest) {
    Push(80);
    gm->_hud->SetActive(false);  // a station stop hides the HUD under the finger
    // The axis goes away with the hidden stick and returns when it is shown. No Release is sent,
    // so hiding and showing alone must bring the knob back.
    EXPECT_FALSE(world.Get<engine::Input>().AxisExists("Horizontal"));
    gm->_hud->SetActive(true);
    EXPECT_TRUE(world.Get<engine::Input>().AxisExists("Horizontal"));
    EXPECT_EQ(stick->transform()->position(), stick->m_StartPos);
}

TEST_F(Hud, PushingTheStickRightEndsTheSwitchHelp) {
    EnterTrigger("breakTrigger");
    Frame();
    EXPECT_TRUE(ui().IsVisible("SwitchHand"));
    EXPECT_EQ(world.clock().timeScale, 0.0f);
    // Drags are handled although time is stopped. A left push throws the junction but leaves the
    // help open.
    Push(-120);
    EXPECT_TRUE(gm->firstSwitchHelp) << "left does not end it";
    EXPECT_EQ(Calls(), Strings{"1:Switch0"});
    Push(120);
    EXPECT_FALSE(gm->firstSwitchHelp);
    EXPECT_FALSE(ui().IsVisible("SwitchHand"));
    EXPECT_EQ(world.clock().timeScale, 1.0f);
    EXPECT_TRUE(GameManager::gameIsActive);
    // The push that ends the help asks twice, where an ordinary one asks once.
    EXPECT_EQ(Calls(), (Strings{"1:Switch1", "1:Switch1"}));
    LetGo();
}

TEST_F(Hud, KeysAndAGamepadPushTheStickChangeTheCameraAndPause) {
    auto& input = world.Get<engine::Input>();
    using engine::KeyCode;
    // Each row holds one input for a frame and then lets go. Right arrow and right shoulder ask
    // for Switch1, left arrow and a negative axis for Switch0.
    const struct {
        std::function<void(bool)> hold;
        Strings expected;
    } pushes[] = {
        {[&](bool on) { input.FeedKey(KeyCode::RightArrow, on); }, {"1:Switch1"}},
        {[&](bool on) { input.FeedKey(KeyCode::LeftArrow, on); }, {"1:Switch0"}},
        {[&](bool on) { input.FeedKey(KeyCode::GamepadRightShoulder, on); }, {"1:Switch1"}},
        {[&](bool on) { input.FeedGamepadAxis(engine::Input::GamepadAxis::LeftX, on ? -0.8f : 0.0f); }, {"1:Switch0"}},
    };
    for (auto& p : pushes) {
        p.hold(true);
        Frame();
        EXPECT_EQ(Calls(), p.expected);
        // The knob goes to its full travel, even for the gamepad axis at only -0.8.
        EXPECT_NEAR(std::fabs(stick->transform()->localPosition().x), 128.0f, 1e-3f);
        p.hold(false);
        Frame();
        EXPECT_EQ(stick->transform()->position(), stick->m_StartPos);
        // Empties the lists, so requests from the release frame cannot count in the next row.
        Calls();
    }
    input.FeedKey(KeyCode::C, true);
    Frame();
    input.FeedKey(KeyCode::C, false);
    EXPECT_EQ(hud->camIndx, 2);
    input.FeedKey(KeyCode::P, true);
    Frame();
    EXPECT_TRUE(log->Contains("pause game"));
}

TEST_F(Hud, InputScriptKeysPushTheStickForOneFrameAndLetItSpringBack) {
    // SetUp has already run 8.5 s, so these keys fall 0.5 s and 1 s ahead.
    auto replay = tramline::ParseInputScript("9 key right\n9.5 key left\n");
    ASSERT_TRUE(replay.errors.empty());
    world.AddService<tramline::InputReplay>(std::move(replay));
    // The extra frame carries the run past 9 s, so the key has taken effect.
    Run(0.5 + kDt);
    EXPECT_EQ(Calls(), Strings{"1:Switch1"});
    // A script key is held for one frame only, so one more frame is enough for the return to rest.
    Frame();
    EXPECT_EQ(stick->transform()->position(), stick->m_StartPos);
    Run(0.5);
    EXPECT_EQ(Calls(), Strings{"1:Switch0"});
}
