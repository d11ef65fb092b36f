/*
 * Checks how SpeedControl turns slider movement into target speeds for the track pieces of a
 * course. SetUp lays three pieces in a row, puts a cart on the first and runs one frame, so the
 * control starts with its course in place. A test then sets a slider and runs another frame,
 * because the control reacts to sliders during frames. Results are read from the pieces' settings,
 * the cart, GameManager, the time scale and the squeal. Two tests outside the fixture cover a
 * world without a cart and loading from a scene file.
 */
#include "CartTestWorld.h"

#include "level/GameManager.h"
#include "track/SpeedControl.h"
#include "track/TrackSwitcher.h"

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"

using namespace trackTest;
using engine::ui::Slider;

namespace {

// Counts what the throttle forwards to a junction.
class CountingSwitcher : public TrackSwitcher {
public:
    // Names are kept in call order, so one comparison covers which calls arrived, how often and in
    // what sequence. The overrides do not call the base class, so no junction moves and no
    // branches need setting up.
    std::vector<std::string> calls;
    void Switch() override { calls.push_back("Switch"); }
    void Switch0() override { calls.push_back("Switch0"); }
    void Switch1() override { calls.push_back("Switch1"); }
};

class SpeedControlTest : public CartTestWorld {
public:
    void SetUp() override {
        // Statics outlive a test, so values left by an earlier one would otherwise reach this
        // world. TearDown clears them again because _instance points at a component of the world
        // that goes away with the fixture.
        GameManager::ResetStatics();
        // 0 leaves sound on; the squeal test sets 1 to silence it.
        Preferences::SetInt("musicKey", 0);
        line = MakeLine({SimpleTransform({0, 0, 10}, Quat::identity), SimpleTransform({0, 0, 10}, Quat::identity),
                         SimpleTransform({0, 0, 10}, Quat::identity)});
        // 7 marks a target that was not written. The moves in the tests give values such as 25, 10
        // or 50, so a surviving 7 shows that the control left the piece alone. Drive and brakes
        // start with the same number because Targets() expects the two to agree.
        for (Track* t : line) {
            SetDrive(t, 7, 100);
            SetBrakes(t, 7, 100);
        }
        cart = MakeCart(line[0], SimpleTransform({0, 0, 2}, Quat::identity), 1, false);
        GameObject* gmObject = world.CreateGameObject("GameManager");
        gm = gmObject->AddComponent<GameManager>();
        GameManager::_instance = gm;
        // Level 3 keeps the ordinary throttle rules in force. Tests of the first-level help set
        // level 1 themselves before they move the slider.
        gm->currentLevel = 3;
        gm->handAnimation = world.CreateGameObject("handAnimation");
        gm->handStopAnimation = world.CreateGameObject("handStopAnimation");
        slider = MakeSlider("Verticle Slider");
        // Nothing here hands this source to the control, which has to find it in the scene, so it
        // is created before the first frame runs.
        GameObject* sound = world.CreateGameObject("brakeSound");
        squeal = sound->AddComponent<AudioSource>();
        squeal->playOnAwake = false;
        squeal->loop = true;
        // 2000 samples at 1000 per second last 2 s. The squeal test plays about a third of a
        // second, so the loop does not wrap and a growing time() means uninterrupted play.
        squeal->clip = AudioClip::FromSamples("squeal", std::vector<std::int16_t>(2000, 100), 1000);
        control = world.CreateGameObject("Control")->AddComponent<SpeedControl>();
        // The remembered value of 0 agrees with the untouched slider, so the starting frame sees
        // no movement and the targets of 7 survive it.
        control->courses.push_back(Course{slider, 0, line[0]});
        world.Frame(kStep);  // starts
    }
    void TearDown() override { GameManager::ResetStatics(); }

    Slider* MakeSlider(const std::string& name) {
        auto* s = world.CreateGameObject(name)->AddComponent<Slider>();
        s->minValue = 0;
        s->maxValue = 100;
        return s;
    }
    // Moves the slider, then runs one frame of `dt` in which the throttle sees it.
    void Move(Slider* s, float value, float dt = 1.0f / 30) {
        // Setting the value changes no target by itself. The control compares the slider with the
        // value it remembers, so two settings without a frame between them would count as one
        // move.
        s->SetValue(value);
        world.Frame(dt);
    }
    // Returns the drive targets in line order and checks on the way that the brakes hold the same
    // value, so comparing this list covers both settings. Each piece must have both, since neither
    // pointer is tested for null.
    std::vector<float> Targets() const {
        std::vector<float> out;
        for (Track* t : line) {
            EXPECT_EQ(t->acceleration->targetSpeed, t->brakes->targetSpeed) << t->name();
            out.push_back(t->acceleration->targetSpeed);
        }
        return out;
    }

    std::vector<Track*> line;
    TrackCart* cart = nullptr;
    GameManager* gm = nullptr;
    Slider* slider = nullptr;
    AudioSource* squeal = nullptr;
    SpeedControl* control = nullptr;
};

}  // namespace

TEST_F(SpeedControlTest, StartsWithItsFixedValuesAndTheCartOfTheScene) {
    // No test code assigns the cart; the control found it during the first frame.
    EXPECT_EQ(control->cart.get(), cart);
    EXPECT_EQ(control->cartMaxSpeed, 50);
    EXPECT_EQ(control->cartSpeedCalculator, 50);
    EXPECT_EQ(control->currentTrackToSwitch, 1);
    EXPECT_TRUE(control->canSwitch);
}

TEST_F(SpeedControlTest, PiecesOfACourseFollowNextTrackAndALoopIsVisitedOnce) {
    using Pieces = std::vector<Track*>;
    EXPECT_EQ(Pieces(SpeedControl::GetPieces(line[0]).begin(), SpeedControl::GetPieces(line[0]).end()), line);
    EXPECT_EQ(Pieces(SpeedControl::GetPieces(line[1]).begin(), SpeedControl::GetPieces(line[1]).end()),
              (Pieces{line[1], line[2]}));
    // Closes the ring. Starting from the middle piece, the walk wraps round to the first and ends
    // when it would reach its own start again, instead of running forever.
    line[2]->SetNextTrack(line[0]);
    auto loop = SpeedControl::GetPieces(line[1]);
    EXPECT_EQ(Pieces(loop.begin(), loop.end()), (Pieces{line[1], line[2], line[0]}));
    // A course without a track gives an empty range, so callers can loop over it without a null
    // check of their own.
    auto none = SpeedControl::GetPieces(nullptr);
    EXPECT_EQ(none.begin(), none.end());
}

// A target is value x 1/60 x 50, capped at 50. The 1/60 is a constant and not the frame time, so
// 30 gives 25 at 30, 60 and 240 frames per second alike.
TEST_F(SpeedControlTest, TargetsAreTheSameAtEveryFrameRateAndLimitedToTheMaximum) {
    struct Case {
        float dt, value, target;
    } cases[] = {
        {1.0f / 30, 30, 25},     // 30 x 1/60 x 50, whatever the frame time
        {1.0f / 60, 30, 25},
        {1.0f / 240, 30, 25},
        {1.0f / 60, 50, 41.67f},
        {1.0f / 30, 90, 50},     // 75, limited
        {1.0f / 60, 12, 10},     // lowering from 80: the brakes get the same target
    };
    for (const Case& c : cases) {
        // This move undoes the previous case. Without it the three cases of 30 in a row would
        // leave the slider where it was, and the second and third would write nothing.
        Move(slider, c.value > 20 ? 0 : 80);  // from 0 upwards, from 80 downwards
        Move(slider, c.value, c.dt);
        EXPECT_NEAR(Targets()[0], c.target, 0.01f) << c.value << " at " << c.dt;
        EXPECT_EQ(Targets()[1], Targets()[0]);
        EXPECT_EQ(Targets()[2], Targets()[0]);
    }
    // An unchanged slider writes nothing.
    line[1]->acceleration->targetSpeed = 3;
    // The slider still stands at 12 from the last case, so a write in this frame would turn the 3
    // back into 10.
    world.Frame(1.0f / 30);
    EXPECT_EQ(line[1]->acceleration->targetSpeed, 3);
}

TEST_F(SpeedControlTest, StationSwappedSettingsGetTheNewTarget) {
    auto swapped = std::make_shared<SpeedAndForce>(SpeedAndForce{0, 400, ActDirection::Both});
    // This replaces the pointer, not the numbers behind it. The write has to reach the settings
    // the piece holds at the time of the move; a pointer remembered from the start would lead to
    // settings no longer in use.
    line[1]->brakes = swapped;
    Move(slider, 30, 1.0f / 30);
    EXPECT_FLOAT_EQ(swapped->targetSpeed, 25);
}

TEST_F(SpeedControlTest, OnTheFirstLevelOnlyTheAccelerationHelpChangesATarget) {
    gm->currentLevel = 1;
    gm->firstAccelHelp = true;
    // A scale other than 1 makes the later return to 1 visible.
    Time::SetTimeScale(0.5f);
    // Raising to 30 and then lowering to 20 both stay short of the middle. Neither move ends the
    // help, and on this level ordinary moves write no target, so the 7s remain.
    Move(slider, 30);
    Move(slider, 20);
    EXPECT_EQ(Targets(), (std::vector<float>{7, 7, 7}));
    EXPECT_TRUE(slider->enabled());

    Move(slider, 50);
    EXPECT_EQ(Targets(), (std::vector<float>{50, 7, 7}));  // 55 on the first piece, limited to 50
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(slider->enabled());
    EXPECT_FALSE(gm->firstAccelHelp);
    EXPECT_FALSE(gm->handAnimation->activeSelf());
    EXPECT_TRUE(GameManager::gameIsActive);

    Move(slider, 80);  // the help ran once
    Move(slider, 50);
    EXPECT_EQ(Targets(), (std::vector<float>{50, 7, 7}));
}

TEST_F(SpeedControlTest, PushingPastTheMiddleEndsTheAccelerationHelpAsReachingItDoes) {
    gm->currentLevel = 1;
    gm->firstAccelHelp = true;
    // Even with time stopped the control has to handle the slider in its frame, since that is what
    // sets the scale back to 1.
    Time::SetTimeScale(0.0f);
    // A fast drag can jump from 0 to 100 within one frame and never show exactly 50. The help ends
    // all the same, and the slider is put back to 50.
    Move(slider, 100);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(Targets(), (std::vector<float>{50, 7, 7}));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(gm->firstAccelHelp);
    EXPECT_FALSE(gm->handAnimation->activeSelf());
    EXPECT_TRUE(GameManager::gameIsActive);
}

TEST_F(SpeedControlTest, LoweringToZeroWithTheBrakeHelpResumesTimeAndKeepsTheTargets) {
    struct Case {
        bool help;
        float target;  // after lowering to 0
    } cases[] = {{true, 20}, {false, 0}};
    for (const Case& c : cases) {
        // The help flag is set after this raise, so both cases lower the slider from the same
        // target of 20.
        Move(slider, 24, 1.0f / 30);  // 24 x 1/60 x 50 = 20
        ASSERT_NEAR(Targets()[0], 20, 1e-3f);
        gm->firstBreakHelp = c.help;
        gm->handStopAnimation->SetActive(true);
        // The case with help leaves the slider disabled and the hand hidden, so each pass restores
        // its own starting state.
        slider->SetEnabled(true);
        Time::SetTimeScale(c.help ? 0.0f : 1.0f);
        Move(slider, 0);
        // With help, the move to 0 resumes time but is not passed on as a target, and the pieces
        // keep 20. Without help the same move writes 0 x 1/60 x 50 = 0.
        EXPECT_NEAR(Targets()[0], c.target, 1e-3f) << "help " << c.help;
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_EQ(slider->enabled(), !c.help);
        EXPECT_EQ(gm->handStopAnimation->activeSelf(), !c.help);
        EXPECT_FALSE(gm->firstBreakHelp);
    }
}

TEST_F(SpeedControlTest, TheSquealStartsOnceWhenLoweredToTenOrLessAndStopsWhenRaised) {
    Move(slider, 40);
    // This is a lowering, but 20 is above the limit of 10, so it stays silent. Being under the
    // limit is not enough either: the later move from 3 to 8 is a raise, and it stops the squeal.
    Move(slider, 20);
    EXPECT_FALSE(squeal->isPlaying());
    Move(slider, 5);
    EXPECT_TRUE(squeal->isPlaying());
    for (int i = 0; i < 10; ++i) world.Frame(1.0f / 30);
    const double playedFor = squeal->time();
    Move(slider, 3);  // still braking: the squeal is not restarted
    EXPECT_TRUE(squeal->isPlaying());
    EXPECT_GT(squeal->time(), playedFor);
    Move(slider, 8);
    EXPECT_FALSE(squeal->isPlaying());

    // Lowering from 8 to 2 would start the squeal with sound on, so the silence below comes from
    // the preference.
    Preferences::SetInt("musicKey", 1);  // sound off
    Move(slider, 2);
    EXPECT_FALSE(squeal->isPlaying());
}

TEST_F(SpeedControlTest, WithoutABrakeSoundTheTargetsAreStillWritten) {
    // The source goes away after the control has started, so this covers an object that vanished
    // during play and not one that was absent from the beginning.
    world.DestroyImmediate(squeal->gameObject());
    Move(slider, 30);
    Move(slider, 12);  // 12 x 1/60 x 50
    EXPECT_NEAR(Targets()[0], 10, 1e-3f);
}

TEST_F(SpeedControlTest, MovingTheSecondCourseSliderZeroesTheFirstAndPutsTheCartAtItsStart) {
    Track* branch = MakePiece("Branch", {0, 0, 8});
    // A yaw of 90 degrees turns the piece's own +z to world +x, so the branch runs from (20, 0, 5)
    // to (28, 0, 5), well away from the first line.
    branch->transform()->SetPositionAndRotation({20, 0, 5}, Quat::Euler(0, 90, 0));
    branch->SetDirty(true);
    SetDrive(branch, 7, 100);
    Slider* second = MakeSlider("Second Slider");
    control->courses.push_back(Course{second, 0, branch});
    Move(slider, 20);
    Steps(20);
    // The cart must be rolling before the change of course, or the zero velocity checked below
    // would prove nothing.
    ASSERT_GT(Body(cart)->velocity().z, 0.1f);

    Move(second, 30);
    EXPECT_EQ(slider->value(), 0);
    // The remembered value is zeroed together with the slider. If it stayed at 20, the next frame
    // would take the reset for a move of the first slider.
    EXPECT_EQ(control->courses[0].lastSliderValue, 0);
    EXPECT_EQ(second->value(), 30);
    EXPECT_EQ(control->courses[1].lastSliderValue, 30);
    EXPECT_EQ(cart->CurrentTrack(), branch);
    EXPECT_NEAR(branch->acceleration->targetSpeed, 25, 1e-3f);
    EXPECT_TRUE(Vec3::Approximately(cart->transform()->position(), {20, 0, 5}, 1e-4f));
    EXPECT_TRUE(Vec3::Approximately(Body(cart)->velocity(), Vec3::zero, 1e-6f));
    // Settled on the new course's rails after the teleport: it now drives along +x.
    Steps(10);
    EXPECT_EQ(cart->CurrentTrack(), branch);
    EXPECT_GT(Body(cart)->velocity().x, 0.5f);
    EXPECT_NEAR(Body(cart)->position().z, 5, 0.01f);
}

TEST_F(SpeedControlTest, SwitchRequestsGoToTheirJunctionOnlyWhileSwitchingIsAllowed) {
    auto* first = world.CreateGameObject("Switch1")->AddComponent<CountingSwitcher>();
    auto* second = world.CreateGameObject("Switch2")->AddComponent<CountingSwitcher>();
    // The request is dropped and not kept for later: the calls of the second junction begin with
    // Switch0 below.
    control->SwitchSecondTrack1();  // no second junction yet
    control->tSwitcher = first;
    control->tSwitcher2 = second;
    control->SwitchTrack();
    control->SwitchTrack0();
    control->SwitchTrack1();
    control->SwitchSecondTrack0();
    control->SwitchSecondTrack1();
    // One flag gates both junctions. The two requests that follow leave no entry in either list.
    control->canSwitch = false;
    control->SwitchTrack1();
    control->SwitchSecondTrack0();
    EXPECT_EQ(first->calls, (std::vector<std::string>{"Switch", "Switch0", "Switch1"}));
    EXPECT_EQ(second->calls, (std::vector<std::string>{"Switch0", "Switch1"}));
}

TEST(SpeedControlAloneTest, WithoutACartTheErrorIsReportedAndSlidersAreIgnored) {
    World world;
    // The capture has to exist before the first frame, in which the control looks for a cart and
    // reports the error.
    ScopedLogCapture log;
    Track* piece = world.CreateGameObject("Piece")->AddComponent<Track>();
    auto* slider = world.CreateGameObject("Verticle Slider")->AddComponent<Slider>();
    slider->maxValue = 100;
    auto* control = world.CreateGameObject("Control")->AddComponent<SpeedControl>();
    control->courses.push_back(Course{slider, 0, piece});
    world.Frame(kStep);
    EXPECT_TRUE(log->Contains("A cart must be in the scene for this to work."));
    slider->SetValue(30);
    world.Frame(1.0f / 30);
    EXPECT_EQ(piece->acceleration->targetSpeed, 0);
    // Even the remembered value stays at 0: without a cart the move is not recorded, let alone
    // written to the piece.
    EXPECT_EQ(control->courses[0].lastSliderValue, 0);
}

TEST(SpeedControlSceneTest, SceneFilesGiveCoursesJunctionsAndCartFields) {
    World world;
    // A ref can name an object or a component. 1 and 2 are objects, from which the component of
    // the wanted type is taken, while 30 is the id of the TrackSwitcher itself.
    const Json doc = Json::parse(R"({"objects": [
        {"id": 1, "name": "Piece", "components": [{"type": "Track", "fields": {}}]},
        {"id": 2, "name": "Verticle Slider", "components": [{"type": "Slider", "fields": {"maxValue": 100}}]},
        {"id": 3, "name": "Junction", "components": [{"type": "TrackSwitcher", "id": 30}]},
        {"id": 4, "name": "Cart1", "components": [{"type": "Rigidbody"}, {"type": "TrackCart", "fields": {
            "_currentTrack": {"ref": 1}, "clearingDistance": 0.75, "prorateForces": false,
            "cartReversed": true, "curvePreservation": 0.5}}]},
        {"id": 5, "name": "Control", "components": [{"type": "SpeedControl", "fields": {
            "courses": [{"speedSlider": {"ref": 2}, "track": {"ref": 1}, "lastSliderValue": 4}],
            "tSwitcher": {"ref": 30}, "tSwitcher2": null}}]}]})");
    BuildResult built = BuildObjects(world, doc, "level.json", "");
    ASSERT_TRUE(built.ok()) << built.error;
    world.ActivateDormant(built.roots);
    auto* control = world.Find("Control")->GetComponent<SpeedControl>();
    ASSERT_EQ(control->courses.size(), 1u);
    EXPECT_EQ(control->courses[0].speedSlider.get(), world.Find("Verticle Slider")->GetComponent<Slider>());
    EXPECT_EQ(control->courses[0].track.get(), world.Find("Piece")->GetComponent<Track>());
    // No frame has run yet, so the 4 is the value from the file and not one the control has
    // updated.
    EXPECT_EQ(control->courses[0].lastSliderValue, 4);
    EXPECT_EQ(control->tSwitcher.get(), world.Find("Junction")->GetComponent<TrackSwitcher>());
    auto* cart = world.Find("Cart1")->GetComponent<TrackCart>();
    EXPECT_EQ(cart->_currentTrack.get(), world.Find("Piece")->GetComponent<Track>());
    EXPECT_EQ(cart->clearingDistance, 0.75f);
    EXPECT_FALSE(cart->prorateForces);
    EXPECT_TRUE(cart->cartReversed);
    EXPECT_EQ(cart->curvePreservation, 0.5f);

    // A copy of the controller alone keeps pointing at the scene's slider.
    GameObject* copy = world.Instantiate(*world.Find("Control"));
    EXPECT_EQ(copy->GetComponent<SpeedControl>()->courses[0].speedSlider.get(),
              control->courses[0].speedSlider.get());

    Json bad = doc;
    // Index 4 is the Control object. The error must give both the position in the list and the
    // unknown key, so that a mistake in a scene file can be found.
    bad["objects"][4]["components"][0]["fields"]["courses"][0]["speed"] = 1;
    World other;
    BuildResult failed = BuildObjects(other, bad, "level.json", "");
    EXPECT_NE(failed.error.find("element 0: unknown key 'speed'"), std::string::npos) << failed.error;
}

TEST_F(SpeedControlTest, TargetsReachEveryBranchOfTheJunctionsAndACartOnAnUnlinkedBranchStaysPut) {
    // The last piece is a junction between two branches; the one on the right is not linked in.
    auto makeBranch = [&](const char* name, float x) {
        Track* t = MakePiece(name, {0, 0, 10});
        SimpleTransform({x, 0, 30}, Quat::identity).ApplyTo(*t->transform());
        return t;
    };
    Track* left = makeBranch("Left", -0.8f);
    Track* right = makeBranch("Right", 0.8f);
    Track* beyond = makeBranch("Beyond", 0.8f);
    right->Link(LinkSide::End, beyond, LinkSide::Start);
    // Left alone is linked, so following NextTrack from the last piece does not lead to Right or
    // Beyond. Right is reached through the junction's positions, and Beyond through its link to
    // Right.
    line[2]->ConnectTo(left);
    auto* junction = line[2]->gameObject()->AddComponent<TrackSwitcher>();
    junction->positions = {Ref<Track>(left), Ref<Track>(right)};
    control->tSwitcher = junction;

    Move(slider, 30);
    for (Track* t : {line[0], left, right, beyond}) EXPECT_FLOAT_EQ(t->acceleration->targetSpeed, 25.0f) << t->name();  // 30 x 1/60 x 50

    // The cart rides the branch the junction has swung away from.
    cart->transform()->SetPosition(right->transform()->position() + Vector3(0, 0, 5));
    cart->SetCurrentTrack(right);
    Move(slider, 12);
    // A cart that is off the course is moved to the start, as the test with two sliders shows. The
    // junction's branches must therefore count as part of the course even while they are not
    // linked in.
    EXPECT_EQ(cart->CurrentTrack(), right) << "still on the course: not put back at its start";
    EXPECT_FLOAT_EQ(right->brakes->targetSpeed, 10.0f);
}
