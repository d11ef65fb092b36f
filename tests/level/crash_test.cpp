/*
 * Plays through the ways a level can fail by crash, and what must hold before and after. Each test
 * builds a two-cart level, changed as needed, then starts the cause by driving, by revealing an AI
 * tram or by calling a handler directly. It next checks what happens at once, such as frozen carts
 * and the camera, while the level's objects still exist. RunUntilMenu then measures the delay
 * until the menu takes over, after which the log and the menu's statics tell the cause. The last
 * tests make sure that a failed level does not fail a second time.
 */
#include "LevelFixture.h"

#include "camera/InputControllerMobile.h"
#include "camera/LookAtCam.h"
#include "camera/RotationController.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/trace.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "engine/uisystem.h"
#include "level/AiTramAnimation.h"
#include "level/AiTriggerCheck.h"
#include "level/CartCollisionCheck.h"
#include "level/CartTriggerCheck.h"
#include "level/ExplosionBurst.h"
#include "level/LevelBuilder.h"
#include "level/TramJoint.h"
#include "track/SpeedAndForce.h"
#include "track/Track.h"
#include "track/TrackCart.h"
#include "tram/CartPhysicChanger.h"
#include "tram/CharactersAi.h"
#include "tramline/InputReplay.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
using engine::Json;
using engine::Vector3;

namespace {

// A straight two-cart level whose lead cart stands with its front at 40 m
// (its centre at 35 m), with AI trams and extras added per test.
class Crashes : public LevelFixture {
protected:
    void Build(Json extra = Json::object(), const std::function<void(Json&)>& editScene = {}) {
        Json d = Json::parse(R"({"level": 3, "boardingTime": 1, "start": 40,
            "line": [{"straight": 100}, {"straight": 100}], "train": {"carts": 2}})");
        // Merges the top-level fields only: a "train" or "line" in `extra` replaces the whole
        // entry above, while fields it leaves out, such as the start at 40 m, stay as they are.
        d.update(extra);
        ASSERT_TRUE(LoadBuilt(d, "Crashes.json", "Crashes", editScene));
        gm = GameManager::_instance;
    }
    // An AI tram crossing the line at `at`, revealed at once.
    AiTramAnimation* Reveal(const char* name = "AiTram1") {
        // Uses FindAny because world.Find does not return hidden objects, and the tram is hidden
        // until now.
        engine::GameObject* tram = FindAny(name);
        EXPECT_NE(tram, nullptr);
        if (!tram) return nullptr;
        EXPECT_FALSE(tram->activeSelf()) << "hidden until its trigger";
        // Goes through the trigger check that refers to this very tram, so the tram appears the
        // way it does in play, without waiting for the train to get there.
        for (engine::GameObject* g : world.Ordered())
            if (auto* t = g->GetComponent<AiTriggerCheck>(); t && t->aiToActivate.get() == tram) t->ActivateAiTram();
        return tram->GetComponent<AiTramAnimation>();
    }
    engine::GameObject* FindAny(const std::string& name) {
        for (engine::GameObject* g : world.Ordered())
            if (g->name == name) return g;
        return nullptr;
    }
    static Json Ai(double at, double from, double to, double speed, bool loop = false) {
        // `at` is the place along the line in metres, `from` and `to` are the offsets across it:
        // 14 to -14 is a path of 28 m with the track in its middle. The trigger lies at 60 m,
        // ahead of a train whose front stands at 40 m.
        return Json{{"ai", Json::array({Json{{"trigger", 60}, {"at", at}, {"from", from}, {"to", to}, {"speed", speed}, {"loop", loop}}})}};
    }
    bool Frozen(const char* cart) {
        return Find(cart)->GetComponent<engine::Rigidbody>()->constraints == engine::RigidbodyConstraints::FreezeAll;
    }
    bool Enabled(engine::GameObject* g, const char* type) {
        // Looks the behaviour up by its type name and judges the first one found. The answer is
        // also false when the object has none of that type.
        auto list = engine::BehavioursNamed(*g, type);
        return !list.empty() && list.front()->enabled();
    }
    // The lead cart enters a trigger volume named `name`; a changer sets the couplings to `strength`.
    void Enter(const char* name, int strength = 0) {
        engine::GameObject* zone = world.CreateGameObject(name);
        auto* box = zone->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        // The changer is added before the handler is called, so a single entry is enough to pass
        // on the strength. With strength 0 the volume has a name and nothing more.
        if (strength) zone->AddComponent<CartPhysicChanger>()->breakTorque = strength;
        Find("Cart1")->GetComponent<CartTriggerCheck>()->OnTriggerEnter(box);
    }
    // Lines that say only "failed": a coupling watcher giving up the level.
    int WatcherFailures() {
        const auto texts = log->Texts();
        // Compares whole lines, so "+++failed" and "level failed: ..." are not counted.
        return static_cast<int>(std::count(texts.begin(), texts.end(), "failed"));
    }
    Track* LeadPiece() { return Find("Cart1")->GetComponent<TrackCart>()->CurrentTrack(); }
    std::string Scene() { return world.scenes().GetActiveScene()->name; }
    // Runs frames until the menu is loaded or `limit` seconds pass; the time it took.
    double RunUntilMenu(double limit) {
        // Steps one frame at a time, so the result is exact to 1/64 s. If the menu never comes,
        // the result is at least `limit`, which also fails a check of the delay.
        double start = now();
        while (Scene() != "Menu" && now() - start < limit) Run(kDt);
        return now() - start;
    }

    // A failed case shows what the level said.
    void TearDown() override {
        // Done before the base class cleans up; the captured log is a member and still holds every
        // line of the test.
        if (HasFailure())
            for (const std::string& t : log->Texts()) std::printf("  log: %s\n", t.c_str());
        LevelFixture::TearDown();
    }

    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(Crashes, TheLevelGetsItsWatchersHiddenAiTramsAndCrashCamera) {
    Build(Ai(35, 14, -14, 6));
    EXPECT_NE(Find("Cart1")->GetComponent<CartCollisionCheck>(), nullptr);
    EXPECT_EQ(Find("Cart2")->GetComponent<CartCollisionCheck>(), nullptr);
    ASSERT_NE(Find("joint"), nullptr);
    EXPECT_NE(Find("joint")->GetComponent<TramJoint>(), nullptr);
    EXPECT_NE(Find("Cart1")->GetComponent<CartTriggerCheck>()->explostion.get(), nullptr);
    engine::GameObject* camera = gm->mainCamera;
    for (const char* type : {"RotationController", "InputControllerMobile", "LookAtCam", "CameraShake"})
        EXPECT_FALSE(Enabled(camera, type)) << type << " waits for its moment";
    // Hidden and motionless until the train enters its trigger.
    engine::GameObject* tram = FindAny("AiTram1");
    ASSERT_NE(tram, nullptr);
    const Vector3 start = tram->transform()->position();
    Run(3);
    EXPECT_FALSE(tram->activeSelf());
    EXPECT_EQ(tram->transform()->position(), start);
    auto* handler = Find("Cart1")->GetComponent<CartTriggerCheck>();
    // Hands over the level's own trigger volume, which also checks that the builder has tied it to
    // this tram.
    handler->OnTriggerEnter(Find("aiTriggerCheck")->GetComponent<engine::Collider>());
    EXPECT_TRUE(tram->activeSelf());
    // 32 frames make exactly 0.5 s, and at 6 m/s that is the 3 m expected below. The direction is
    // checked separately: a product of 1 between two unit vectors means that they point the same
    // way.
    Run(0.5);
    // It runs along its own x axis, across the line towards the far side.
    Vector3 moved = tram->transform()->position() - start;
    EXPECT_NEAR(engine::Vec3::Magnitude(moved), 3.0f, 0.1f);
    EXPECT_NEAR(engine::Vec3::Dot(engine::Vec3::Normalized(moved), tram->transform()->right()), 1.0f, 1e-3f);
}

TEST_F(Crashes, AnAiTramReachingTheTrainFailsTheLevelTwoSecondsLater) {
    Build(Ai(35, 14, -14, 6));
    Run(6);  // the opening is over: driving, touch look on
    engine::GameObject* camera = gm->mainCamera;
    EXPECT_TRUE(Enabled(camera, "RotationController"));
    // From 14 m out at 6 m/s the tram is at the middle of the line after at most 14 / 6, about 2.3
    // s. The train has had no throttle and still stands there, so the limit of 12 s leaves ample
    // time.
    Reveal();
    Run(kDt);
    while (!gm->isLevelFailed && now() < 12) Run(kDt);
    ASSERT_TRUE(gm->isLevelFailed);
    EXPECT_TRUE(log->Contains("other name cartTrigger"));
    EXPECT_EQ(LeadPiece()->acceleration->targetSpeed, 0.0f);
    EXPECT_EQ(LeadPiece()->brakes->targetSpeed, 0.0f);
    EXPECT_TRUE(Enabled(camera, "LookAtCam")) << "the camera watches";
    EXPECT_FALSE(Enabled(camera, "RotationController"));
    EXPECT_FALSE(Enabled(camera, "InputControllerMobile"));
    for (const char* cart : {"Cart1", "Cart2"}) EXPECT_FALSE(Find(cart)->GetComponent<TrackCart>()->enabled()) << cart;
    EXPECT_EQ(Find("AiTram1")->GetComponent<AiTramAnimation>()->speed, 0.0f) << "it stops where it hit";
    double took = RunUntilMenu(5);
    // Two frames of tolerance, about 0.03 s, cover the frame in which the hit is noticed and the
    // one in which the menu is loaded.
    EXPECT_NEAR(took, 2.0, 2 * kDt);
    EXPECT_TRUE(MainMenu::fromLevelFailed);
    EXPECT_TRUE(log->Contains("level failed: ai tram reached the train"));
}

TEST_F(Crashes, AnAiTramStopsAtItsTargetOrLoopsBackAndStopsAtAnyOtherTrigger) {
    const struct {
        const char* what;
        bool loop;
        bool fence;
    } rows[] = {{"stops at its target", false, false}, {"loops back", true, false}, {"stops at a trigger on the line", false, true}};
    for (const auto& row : rows) {
        SetUp();
        // The path of 24 m takes 3 s at 8 m/s, so the 6 s below are enough to arrive and, when
        // looping, to set out again. At 150 m the tram is far from the standing train and cannot
        // hit it.
        Json extra = Ai(150, 12, -12, 8, row.loop);
        if (row.fence) extra["triggers"] = Json::array({Json{{"name", "fence"}, {"at", 150}}});
        Build(extra);
        AiTramAnimation* ai = Reveal();
        const Vector3 start = ai->currentPosition;
        const Vector3 across = ai->transform()->right();
        double lastGone = 0;
        for (int i = 0; i < 6 * 64; ++i) {
            Run(kDt);
            // Keeps the farthest point reached, because the final position alone cannot tell a
            // tram that came back from one that never got across.
            lastGone = std::max(lastGone, static_cast<double>(engine::Vec3::Dot(ai->transform()->position() - start, across)));
        }
        float gone = engine::Vec3::Dot(ai->transform()->position() - start, across);
        if (row.loop) {
            EXPECT_EQ(ai->speed, 8.0f) << row.what;
            EXPECT_TRUE(log->Contains("other name aiTargetObject")) << row.what;
            EXPECT_LT(gone, lastGone - 1) << row.what << ": back at the start and running again";
        } else if (row.fence) {
            EXPECT_EQ(ai->speed, 0.0f) << row.what;
            EXPECT_TRUE(log->Contains("other name fence")) << row.what;
            // The track is 12 m from the start. The tram stops as soon as its own volume touches
            // the fence, so its centre has not got that far.
            EXPECT_LT(gone, 12.0f) << row.what << ": it stands at the line";
        } else {
            EXPECT_EQ(ai->speed, 0.0f) << row.what;
            EXPECT_NEAR(gone, 24.0f, 0.5f) << row.what << ": stands at the far side";
        }
        EXPECT_FALSE(gm->isLevelFailed) << row.what;
    }
}

TEST_F(Crashes, AStandingAiTramStaysWhereItIs) {
    // Start and target are the same point and the speed is 0, so any movement would have to come
    // from something else, such as gravity or a push from its own volumes.
    Build(Ai(150, 0, 0, 0));
    AiTramAnimation* ai = Reveal();
    const Vector3 start = ai->transform()->position();
    Run(5);
    EXPECT_EQ(ai->transform()->position(), start);
    EXPECT_TRUE(ai->gameObject()->activeSelf());
}

TEST_F(Crashes, HittingTheAiCartKnocksTheTrainOffTheRailsAndFailsAtOnce) {
    Build(Ai(150, 0, 0, 0));
    Run(0.5);
    AiTramAnimation* ai = Reveal();
    engine::GameObject* aiCart = ai->gameObject()->transform()->Find("AiCart")->gameObject();
    auto* check = Find("Cart1")->GetComponent<CartCollisionCheck>();
    ASSERT_EQ(check->allCarts.size(), 2u);
    engine::Collision other;
    // The first collision is with the train's own second cart. It is logged but must not fail the
    // level, which shows that the handler looks at what was hit.
    other.gameObject = Find("Cart2");
    check->OnCollisionEnter(other);
    EXPECT_TRUE(log->Contains("name of collistion Cart2"));
    EXPECT_FALSE(gm->isLevelFailed) << "only the AI tram's body counts";
    other.gameObject = aiCart;
    check->OnCollisionEnter(other);
    EXPECT_TRUE(gm->isLevelFailed);
    for (const char* name : {"Cart1", "Cart2"}) {
        auto* body = Find(name)->GetComponent<engine::Rigidbody>();
        EXPECT_FALSE(Find(name)->GetComponent<TrackCart>()->enabled()) << name;
        EXPECT_EQ(body->mass, 100.0f) << name;
        // The carts may now slide, fall and turn about the upright axis, but not tip over. This is
        // checked before the next frame, because the carts go away when the menu is loaded.
        EXPECT_EQ(body->constraints, engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationZ);
        EXPECT_EQ(body->interpolation, engine::RigidbodyInterpolation::Interpolate);
    }
    Run(kDt);
    EXPECT_EQ(Scene(), "Menu") << "the menu comes with the end of the frame";
    EXPECT_TRUE(MainMenu::fromLevelFailed);
    EXPECT_TRUE(log->Contains("level failed: collision with AiCart"));
}

TEST_F(Crashes, DrivingIntoAStandingAiTramIsACollision) {
    Build(Ai(90, 0, 0, 0));
    Reveal();
    // The throttle is pulled after the opening, once the controls are in use.
    Run(6);
    ASSERT_TRUE(engine::ui::UISystem::Of(world).SetSliderByDrag("Verticle Slider", 100));
    RunUntilMenu(40);
    ASSERT_EQ(Scene(), "Menu");
    EXPECT_TRUE(log->Contains("name of collistion AiCart"));
    EXPECT_TRUE(log->Contains("level failed: collision with AiCart"));
}

TEST_F(Crashes, ABrokenCouplingStopsTheTrainHidesThePassengersAndFailsThreeSecondsLater) {
    // The level's own passengers: the first platform's boarders and the riders.
    Build();
    std::vector<std::string> passengers;
    // The names are noted while the passengers are still visible; afterwards a lookup by name that
    // finds nothing is the proof that they are hidden.
    for (CharactersAi* walker : world.FindObjectsOfType<CharactersAi>()) passengers.push_back(walker->name());
    ASSERT_GE(passengers.size(), 2u);
    // Per process: other checkouts may run the same suite at the same time.
    const std::string tracePath =
        (std::filesystem::temp_directory_path() / ("crash_coupling_" + std::to_string(::getpid()) + ".csv")).string();
    std::string error;
    ASSERT_TRUE(world.Get<engine::Trace>().Open(tracePath, &error)) << error;
    Run(6);
    gm->ReachedStation();  // even standing at a platform
    Run(0.5);
    auto* watcher = Find("joint")->GetComponent<TramJoint>();
    ASSERT_EQ(watcher->allChars.size(), passengers.size());
    // Weaker than the bar's own weight: it gives way in the next physics step.
    Find("joint")->GetComponent<engine::FixedJoint>()->breakForce = 1;
    // The wait is counted from here and is short, so a coupling that tears for some later reason
    // does not pass. The three seconds are then measured from the frame in which the watcher
    // reports the failure.
    const double weakened = now();
    while (!watcher->isFailed && now() - weakened < 0.1) Run(kDt);
    ASSERT_TRUE(watcher->isFailed);
    EXPECT_TRUE(log->Contains("failed"));
    EXPECT_TRUE(Frozen("Cart1"));
    EXPECT_TRUE(Frozen("Cart2"));
    for (const std::string& name : passengers) EXPECT_FALSE(Find(name.c_str())) << name << " hidden";
    EXPECT_EQ(LeadPiece()->acceleration->targetSpeed, 0.0f);
    EXPECT_EQ(LeadPiece()->brakes->targetSpeed, 0.0f);
    EXPECT_TRUE(Enabled(gm->mainCamera, "LookAtCam"));
    double took = RunUntilMenu(5);
    EXPECT_NEAR(took, 3.0, 2 * kDt);
    EXPECT_TRUE(MainMenu::fromLevelFailed);
    EXPECT_EQ(log->Count("+++failed"), 1) << "once per level";
    // Closed before it is read, so that everything written to the trace is in the file.
    world.Get<engine::Trace>().Close();
    std::ifstream in(tracePath);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("coupling break"), std::string::npos);
    EXPECT_NE(all.str().find("level failed,coupling broken"), std::string::npos) << all.str().substr(0, 300);
}

TEST_F(Crashes, TouchLookTurnsTheCameraOnlyWhileDrivingAndNotFromTheHud) {
    Build();
    auto* look = gm->mainCamera->GetComponent<RotationController>();
    ASSERT_NE(look, nullptr);
    auto& input = world.Get<engine::Input>();
    // A finger moves at most once a frame, as a real one is sampled.
    auto drag = [&](engine::Vector2 from, float dx) {
        // The drag is split into four equal steps, one per frame: for 200 pixels the finger is at
        // 50, 100, 150 and then 200. After the finger is lifted, half a second passes before the
        // next check.
        input.FeedTouch(7, engine::TouchPhase::Began, from);
        Run(kDt);
        for (int i = 1; i <= 4; ++i) {
            input.FeedTouch(7, engine::TouchPhase::Moved, from + engine::Vector2{dx * i / 4, 0});
            Run(kDt);
        }
        input.FeedTouch(7, engine::TouchPhase::Ended, from + engine::Vector2{dx, 0});
        Run(0.5);
    };
    const engine::Vector2 centre{input.screenWidth() / 2.0f, input.screenHeight() / 2.0f};
    drag(centre, 200);
    EXPECT_FALSE(look->enabled()) << "off during the opening";
    Run(6);
    ASSERT_TRUE(look->enabled());
    engine::GameObject* slider = engine::ui::UISystem::Of(world).FindElement("Verticle Slider");
    ASSERT_NE(slider, nullptr);
    drag(slider->GetComponent<engine::ui::UIRect>()->ScreenRect().center(), 200);
    // A value of exactly 0 also shows that the drag made during the opening was dropped and not
    // applied later.
    EXPECT_EQ(look->rotationX, 0) << "a press on the throttle is not a look";
    drag(centre, 200);
    EXPECT_GT(look->rotationX, 0);
    EXPECT_LE(look->rotationX, 70);
    gm->ReachedStation();
    EXPECT_FALSE(look->enabled());
    EXPECT_FALSE(gm->mainCamera->GetComponent<InputControllerMobile>()->enabled());
    // Arriving at a station takes the view away for a while and the level goes on; after this wait
    // it must be back. Parking, checked last, switches it off as well.
    Run(6.1);
    EXPECT_TRUE(look->enabled()) << "back with the controls";
    gm->CartParked();
    EXPECT_FALSE(look->enabled());
}

TEST_F(Crashes, AReplayedLookDragTurnsTheCameraOnceDriving) {
    Build();
    // Two drags at 1 s and 7 s, one on each side of the opening's end. The runs below stop at 3 s
    // and 8 s, so each check comes after one more drag; only the second may turn the view.
    world.AddService<tramline::InputReplay>(tramline::ParseInputScript("1 look 300 0\n7 look 300 -100\n"));
    auto* look = gm->mainCamera->GetComponent<RotationController>();
    Run(3);
    EXPECT_EQ(look->rotationX, 0) << "during the opening the view stays";
    Run(5);
    EXPECT_GT(look->rotationX, 0) << "dragged right";
    EXPECT_LT(look->rotationY, 0) << "dragged down";
}

TEST_F(Crashes, TheExplosionBurstsWithItsSoundAndClearsAway) {
    Build(Ai(35, 14, -14, 6));
    Run(6);
    Reveal();
    engine::GameObject* boom = nullptr;
    while (!boom && now() < 12) {
        Run(kDt);
        // The template is inactive, so an active object of this name is the copy made by the
        // crash.
        for (engine::GameObject* g : world.Ordered())
            if (g->name == "Explosion" && g->activeInHierarchy()) boom = g;
    }
    ASSERT_NE(boom, nullptr) << "the AI tram's crash spawns a copy of the template";
    auto* burst = boom->GetComponent<ExplosionBurst>();
    burst->lifetime = 1.0f;  // over well before the menu comes, 2 s after the hit
    Run(kDt);
    // One frame is enough for the burst to make its debris, and every piece must be there.
    EXPECT_EQ(burst->debrisCount(), static_cast<size_t>(burst->pieces));
    EXPECT_EQ(world.Get<engine::AudioSystem>().PlayCount("explosion"), 1);
    // Debris flies out and up from the centre.
    Run(0.3);
    const Vector3 centre = boom->transform()->position();
    float farthest = 0;
    for (engine::Transform* t = boom->transform(); engine::Transform* child : t->children())
        farthest = std::max(farthest, engine::Vec3::Distance(child->position(), centre));
    EXPECT_GT(farthest, 1.0f);
    // The reference turns null when its object is destroyed, which a plain pointer would not show.
    // The three runs since the lifetime was set add up to 71 frames, about 1.11 s: past the
    // lifetime of 1 s, but short of the 2 s at which the menu comes.
    engine::Ref<engine::GameObject> gone = boom;
    Run(0.8);
    EXPECT_EQ(gone.get(), nullptr) << "it removes itself";
    EXPECT_NE(Scene(), "Menu");
}

TEST_F(Crashes, EveryOtherFailurePathNamesItsCause) {
    const struct {
        const char* cause;
        double after;
        // The functions capture the fixture and not the manager, so each uses the `gm` of the
        // level that was built for its own row.
        std::function<void()> start;
    } paths[] = {
        {"time up", 0, [this] { gm->LevelFailed(); }},
        {"track crossed", 1.0,
         [this] {
             engine::GameObject* zone = world.CreateGameObject("trackCrossedTrigger");
             auto* box = zone->AddComponent<engine::BoxCollider>();
             box->isTrigger = true;
             Find("Cart1")->GetComponent<CartTriggerCheck>()->OnTriggerEnter(box);
         }},
        {"parked after a failure", 1.2,
         [this] {
             gm->isLevelFailed = true;
             gm->CartParked();
         }},
    };
    for (const auto& path : paths) {
        SetUp();
        Build();
        Run(6);
        path.start();
        double took = RunUntilMenu(3);
        // A delay of 0 still takes a frame, since the menu is loaded at the end of one; the
        // tolerance of two frames allows for that.
        EXPECT_NEAR(took, path.after, 2 * kDt) << path.cause;
        EXPECT_TRUE(log->Contains(std::string("level failed: ") + path.cause)) << path.cause;
        EXPECT_TRUE(MainMenu::fromLevelFailed) << path.cause;
    }
}

// Needs no world: the builder refuses the description before there is a scene to load. Each case
// has one mistake, and the message must give the file, the place in the list and the field. The
// line is 100 m long, for instance, so a tram at 500 m does not lie on it.
TEST(AiTramDescriptions, AreRefusedWithTheFieldNamed) {
    const struct {
        const char* ai;
        const char* error;
    } cases[] = {
        {R"([{"at": 50}])", "Bad.json: ai[0].trigger: is missing"},
        {R"([{"trigger": 10, "at": 500}])", "Bad.json: ai[0].at: must lie on the line"},
        {R"([{"trigger": 10, "at": 50, "speed": -1}])", "Bad.json: ai[0].speed: must be between 0 and 60"},
        {R"([{"trigger": 10, "at": 50, "colour": [1, 0, 0]}])", "Bad.json: ai[0].colour: unknown field"},
        {R"([{"trigger": 10, "at": 50, "loop": 1}])", "Bad.json: ai[0].loop: expected true or false"},
        {R"({"trigger": 10})", "Bad.json: ai: expected a list"},
    };
    for (const auto& c : cases) {
        Json d = Json::parse(R"({"level": 3, "line": [{"straight": 100}]})");
        d["ai"] = Json::parse(c.ai);
        std::string error;
        EXPECT_FALSE(LevelBuilder::Build(d, "Bad.json", &error)) << c.ai;
        // Searching backwards from position 0 can match only at the very start, so the message
        // must begin with the expected text but may go on after it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// Frozen in a bend by the crash trigger, a long train used to creep on
// (the push of its last step stayed in the frozen bodies) until a coupling
// tore, long after the crash: a second failure with a cause of its own.
TEST_F(Crashes, ATrainFrozenByACrashStandsStillAndKeepsItsCouplings) {
    // The bend is 60 m * 25 degrees, about 26 m long, and so reaches from 100 m to 126 m; the
    // trigger at 122 m stops the train inside it. Five minutes of countdown outlast the drive of
    // up to 60 s and the 90 s of standing, so running out of time cannot end the level first.
    Build(Json::parse(R"({"train": {"carts": 4}, "countdown": {"minutes": 5},
        "line": [{"straight": 100}, {"curve": {"radius": 60, "angle": -25}}, {"straight": 100}],
        "triggers": [{"name": "levelFailedTrigger", "at": 122}]})"));
    Run(6);
    ASSERT_TRUE(engine::ui::UISystem::Of(world).SetSliderByDrag("Verticle Slider", 100));
    while (!gm->isLevelFailed && now() < 60) Run(kDt);
    ASSERT_TRUE(gm->isLevelFailed);
    // One more frame lets the physics take in the freeze before the positions are noted. From then
    // on, a cart may move by less than a millimetre in 90 s.
    Run(kDt);
    const char* carts[] = {"Cart1", "Cart2", "Cart3", "Cart4"};
    std::vector<Vector3> frozenAt;
    for (const char* cart : carts) frozenAt.push_back(Find(cart)->transform()->position());
    Run(90);
    ASSERT_EQ(Scene(), "Crashes") << "the countdown is still running";
    EXPECT_EQ(log->Count("coupling broken"), 0);
    EXPECT_EQ(WatcherFailures(), 0) << "no coupling watcher fails the level again";
    EXPECT_FALSE(log->Contains("level failed"));
    for (size_t i = 0; i < frozenAt.size(); ++i)
        EXPECT_LT(engine::Vec3::Distance(Find(carts[i])->transform()->position(), frozenAt[i]), 1e-3f) << carts[i];
}

// Whatever ended the level, the train's couplings stay as they are: a
// "cartPhysicChanger" met afterwards does not weaken them, and nothing
// breaks while the level waits for the menu.
TEST_F(Crashes, AfterAFailureNoCouplingBreaks) {
    const struct {
        const char* path;
        int breaks;  // the one that is the failure
        std::function<void()> start;
    } paths[] = {
        {"crash trigger", 0, [this] { Enter("levelFailedTrigger"); }},
        {"track crossed", 0, [this] { Enter("trackCrossedTrigger"); }},
        {"ai tram", 0,
         [this] {
             auto* ai = FindAny("AiTram1");
             ai->SetActive(true);
             // The handler is called with the volume of the second cart, as if the tram had run
             // into it. The tram's speed is 0 in this test, so it does not get there by itself.
             ai->GetComponent<AiTramAnimation>()->OnTriggerEnter(Find("Cart2")->transform()->Find("cartTrigger")->gameObject()->GetComponent<engine::Collider>());
         }},
        {"broken coupling", 1,
         [this] {
             Find("joint")->GetComponent<engine::FixedJoint>()->breakForce = 1;
             Run(0.1);
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        SetUp();
        // SetUp keeps the captured log, and the counts below are per row, so the lines of the row
        // before must go.
        log->Clear();
        Json extra = Ai(150, 14, -14, 0);
        extra["train"] = Json{{"carts", 3}};
        Build(extra);
        Run(6);
        path.start();
        // The paths show their failure in different ways, by the manager's flag or by the
        // watcher's line, and either will do here.
        ASSERT_TRUE(gm->isLevelFailed || WatcherFailures() == 1);
        // A strength of 1 would tear a coupling under its own weight, so if the changer still had
        // an effect, it would show as a further break. The wait of about 0.9 s ends before the
        // quickest of these paths, 1 s for a crossed track, loads the menu.
        Enter("cartPhysicChanger", 1);
        Run(0.9);
        EXPECT_EQ(log->Count("coupling broken"), path.breaks);
        EXPECT_LE(WatcherFailures(), 1);
        for (engine::FixedJoint* joint : world.FindObjectsOfType<engine::FixedJoint>()) {
            if (joint->gameObject()->name == "joint") {
                // The coupling torn on purpose has lost its fixed joint and is not found here;
                // those that remain must all be whole.
                EXPECT_FALSE(joint->broken());
            }
        }
    }
}

// Couplings that tear in the same step are one broken train: the level
// fails once, for one cause.
TEST_F(Crashes, CouplingsBreakingTogetherFailTheLevelOnce) {
    // Four carts have three couplings between them. All are weakened before time goes on, so they
    // give way together: three breaks are logged, but one watcher reports the failure and the
    // level ends once.
    Build(Json{{"train", Json{{"carts", 4}}}});
    Run(6);
    for (engine::FixedJoint* joint : world.FindObjectsOfType<engine::FixedJoint>())
        if (joint->gameObject()->name == "joint") joint->breakForce = 1;
    Run(0.1);
    EXPECT_EQ(log->Count("coupling broken"), 3);
    EXPECT_EQ(WatcherFailures(), 1);
    RunUntilMenu(5);
    EXPECT_EQ(log->Count("+++failed"), 1);
    EXPECT_EQ(log->Count("level failed: coupling broken"), 1);
}
