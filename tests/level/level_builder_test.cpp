#include "LevelFixture.h"

#include "engine/transform.h"
#include "level/CartTriggerCheck.h"
#include "level/LevelBuilder.h"
#include "tram/DoorScript.h"
#include "track/SpeedControl.h"
#include "track/Track.h"
#include "track/TrackCart.h"

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

engine::Json Minimal() {
    return engine::Json::parse(R"({
      "level": 4,
      "line": [ {"straight": 40}, {"name": "Bend", "curve": {"radius": 50, "angle": -30}}, {"slope": {"length": 30, "rise": 2}} ],
      "triggers": [ {"name": "canSwitch", "at": 50} ],
      "park": {"at": 90}
    })");
}

}  // namespace

TEST_F(LevelFixture, BuiltLevelHasTheLevelVocabulary) {
    std::string error;
    auto scene = LevelBuilder::Build(Minimal(), "Level4.json", &error);
    ASSERT_TRUE(scene) << error;
    world.scenes().RegisterSource("Built", [s = *scene](std::string*) { return s; });
    ASSERT_TRUE(world.scenes().LoadSceneNow("Built"));
    for (const char* tag : {"MainCamera", "Timer", "mainCameraPos", "parkCameraPos", "tramModel"})
        EXPECT_TRUE(world.FindWithTag(tag)) << tag;
    ASSERT_TRUE(GameManager::_instance->_hud) << "the level controller found the HUD by its tag (and hid it)";
    EXPECT_EQ(GameManager::_instance->_hud->tag, "HUD");
    for (const char* name : {"Cart1", "Cart2", "Control", "driverCam", "canSwitch", "parkTrigger"})
        EXPECT_TRUE(world.Find(name)) << name;
    GameManager::_instance->_hud->SetActive(true);
    EXPECT_TRUE(world.Find("Verticle Slider"));
    EXPECT_TRUE(world.Find("Cart1")->GetComponent<CartTriggerCheck>());
    EXPECT_EQ(GameManager::_instance->currentLevel, 4);

    auto tracks = world.FindObjectsOfType<Track>();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0]->NextTrack(), tracks[1]);
    EXPECT_EQ(tracks[2]->PrevTrack(), tracks[1]);
    EXPECT_TRUE(Track::IsAligned(tracks[0]->TrackAbsoluteEnd(), tracks[1]->TrackAbsoluteStart())) << "joined end to start";
    EXPECT_TRUE(Track::IsAligned(tracks[1]->TrackAbsoluteEnd(), tracks[2]->TrackAbsoluteStart()));
    // The bend turns left by 30 degrees, the slope climbs 2.
    EXPECT_NEAR(tracks[2]->TrackAbsoluteStart().forward().x, -0.5f, 1e-3f);
    EXPECT_NEAR(tracks[2]->TrackAbsoluteEnd().position.y, 2.0f, 1e-3f);
    auto* cart = world.Find("Cart1")->GetComponent<TrackCart>();
    EXPECT_EQ(cart->CurrentTrack(), tracks[0]);
    // The trigger stands on the line 50 m along it: 10 m into the bend.
    engine::Vector3 trigger = world.Find("canSwitch")->transform()->position();
    EXPECT_NEAR(tracks[1]->NearestPointAbsolute(trigger).position.x, trigger.x, 0.05f);
}

TEST(LevelBuilder, BadDescriptionsAreRefusedWithPathAndField) {
    const struct {
        const char* change;  // a JSON merge patch on the minimal description
        const char* message;
    } cases[] = {
        {R"({"level": null})", "Level4.json: level: is missing"},
        {R"({"line": []})", "Level4.json: line: needs at least one piece"},
        {R"({"line": [{"straigt": 10}]})", "Level4.json: line[0].straigt: unknown field"},
        {R"({"line": [{"straight": 10, "curve": {"radius": 9, "angle": 9}}]})", "line[0]: needs exactly one of straight, curve, slope"},
        {R"({"line": [{"curve": {"radius": 14, "angle": 30}}]})", "line[0].curve.radius: must be between 15 and 10000"},
        {R"({"line": [{"curve": {"radius": 20}}]})", "line[0].curve.angle: is missing"},
        {R"({"triggers": [{"name": "x", "at": 900}]})", "triggers[0].at: must lie on the line"},
        {R"({"triggers": [{"at": 5}]})", "triggers[0].name: is missing"},
        {R"({"station": {"piece": "Nowhere"}})", "station.piece: names no piece of the line ('Nowhere')"},
        {R"({"endOfLine": "Bounce"})", "endOfLine: expected FallOffTrack, ContinueStraight or EndStop"},
        {R"({"train": {"carts": 9}})", "train.carts: must be between 1 and 6"},
        {R"({"countdown": {"minutes": "two"}})", "countdown.minutes: expected a whole number"},
        {R"({"weather": "rain"})", "weather: unknown field"},
    };
    for (auto& c : cases) {
        engine::Json d = Minimal();
        d.merge_patch(engine::Json::parse(c.change));
        std::string error;
        EXPECT_FALSE(LevelBuilder::Build(d, "Level4.json", &error)) << c.change;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.change << " gave: " << error;
    }
}

TEST_F(LevelFixture, EachDoorSlidesAlongItsOwnSideOfTheBody) {
    std::string error;
    auto scene = LevelBuilder::Build(Minimal(), "Level4.json", &error);
    ASSERT_TRUE(scene) << error;
    world.scenes().RegisterSource("Built", [s = *scene](std::string*) { return s; });
    ASSERT_TRUE(world.scenes().LoadSceneNow("Built"));
    engine::Transform* body = world.FindWithTag("tramModel")->transform();
    for (const char* name : {"Door0", "Door1"}) {
        engine::GameObject* door = world.Find(name);
        ASSERT_TRUE(door) << name;
        engine::Transform* t = door->transform();
        const engine::Vector3 closed = body->InverseTransformPoint(t->position());
        engine::Vector3 local = t->localPosition();
        local.x = door->GetComponent<DoorScript>()->xPos;
        const engine::Vector3 open = body->InverseTransformPoint(t->parent()->TransformPoint(local));
        EXPECT_NEAR(open.x, closed.x, 1e-4f) << name << " stays on its side";
        EXPECT_NEAR(std::fabs(open.z - closed.z), 1.35f, 1e-4f) << name << " slides by its width along the body";
        EXPECT_GT(std::fabs(closed.x), 1.0f) << name << " hangs at the side";
    }
}

TEST_F(LevelFixture, OnTheFirstLevelTheAccelerationHandShowsFromTheFirstFrame) {
    engine::Json d = Minimal();
    d["level"] = 1;
    std::string error;
    auto scene = LevelBuilder::Build(d, "Level1.json", &error);
    ASSERT_TRUE(scene) << error;
    world.scenes().RegisterSource("Built", [s = *scene](std::string*) { return s; });
    ASSERT_TRUE(world.scenes().LoadSceneNow("Built"));
    Run(kDt);
    engine::GameObject* hand = world.Find("HandAccel");
    ASSERT_TRUE(hand);
    EXPECT_TRUE(hand->activeInHierarchy());
    EXPECT_FALSE(GameManager::_instance->_hud->activeSelf()) << "while the HUD is still hidden";
}
