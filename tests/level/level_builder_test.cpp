/*
 * Turns JSON level descriptions into levels and checks both the built world and the refusals.
 * Tests of good descriptions load one through the fixture and inspect the objects, links and
 * positions in the world. Tests of bad ones call LevelBuilder::Build directly and search the error
 * text, without loading a scene. Both start from the small documents returned by Minimal and
 * Branching, changed per case, so the lengths, names and array positions in those two are relied
 * on throughout.
 */
#include "LevelFixture.h"

#include "engine/transform.h"
#include "level/CartTriggerCheck.h"
#include "level/LevelBuilder.h"
#include "tram/DoorScript.h"
#include "track/SpeedControl.h"
#include "track/Track.h"
#include "track/TrackCart.h"
#include "track/TrackSwitcher.h"
#include "level/LevelRoute.h"
#include "tram/CartPhysicChanger.h"
#include "level/WreckEnd.h"

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

// The pieces measure 40 m, about 26.2 m (radius 50 through 30 degrees) and about 30 m, some 96 m
// in all. So the trigger at 50 falls on the bend and the park at 90 on the slope. Lengthening or
// shortening a piece moves both.
engine::Json Minimal() {
    return engine::Json::parse(R"({
      "level": 4,
      "line": [ {"straight": 40}, {"name": "Bend", "curve": {"radius": 50, "angle": -30}}, {"slope": {"length": 30, "rise": 2}} ],
      "triggers": [ {"name": "canSwitch", "at": 50} ],
      "park": {"at": 90}
    })");
}

// A line that forks at "Fork": the left branch "Spur" is forbidden, the right
// one "Main" forks again at "Fork2" into "Loop", which rejoins "Main2", and "Main2".
engine::Json Branching() {
    // Tests address the branches by index: 0 is Spur, 1 Main, 2 Main2 and 3 Loop. Fork gives no
    // starting position and so begins at 0, while Fork2 asks for 1. Spur is about 20.9 m long
    // (radius 60 through 20 degrees), which leaves room for its trigger at 10.
    return engine::Json::parse(R"({
      "level": 5,
      "line": [ {"straight": 40},
                {"name": "Fork", "straight": 12, "junction": {"positions": ["Spur", "Main"], "switchSpeed": 2}} ],
      "branches": [
        {"name": "Spur", "line": [ {"name": "SpurA", "curve": {"radius": 60, "angle": -20}} ]},
        {"name": "Main", "line": [ {"name": "MainA", "straight": 30},
                                   {"name": "Fork2", "straight": 12, "junction": {"positions": ["Loop", "Main2"], "position": 1}} ]},
        {"name": "Main2", "line": [ {"name": "Main2A", "straight": 60} ]},
        {"name": "Loop", "line": [ {"name": "LoopA", "curve": {"radius": 40, "angle": -30}} ], "rejoin": "Main2A"}
      ],
      "triggers": [ {"name": "trackCrossedTrigger", "on": "Spur", "at": 10}, {"name": "canSwitch", "on": "Main2", "at": 20} ],
      "park": {"on": "Main2", "at": 50}
    })");
}

}  // namespace

// Follows one branching level from its geometry to the objects that use it: first the switchers
// and the links between pieces, then the speed control, the route, and the triggers placed on
// branches.
TEST_F(LevelFixture, JunctionsSwingBetweenTheirBranchesAndTheRouteAvoidsTheForbiddenOne) {
    ASSERT_TRUE(LoadBuilt(Branching(), "Level5.json", "Built"));
    // A piece becomes a game object of the same name with a Track on it, so names in the
    // description serve as lookup keys here.
    auto piece = [&](const char* name) { return world.Find(name)->GetComponent<Track>(); };
    Track *fork = piece("Fork"), *spur = piece("SpurA"), *main = piece("MainA"), *fork2 = piece("Fork2");
    Track *loop = piece("LoopA"), *main2 = piece("Main2A");

    auto* first = fork->GetComponent<TrackSwitcher>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->positions.size(), 2u);
    EXPECT_EQ(first->positions[0].get(), spur);
    EXPECT_EQ(first->positions[1].get(), main);
    EXPECT_EQ(first->switchSpeed, 2.0f);
    // Without a "position" in the junction the switch starts at 0, which is why the links below
    // join Fork to Spur and leave Main without a previous track.
    EXPECT_EQ(first->desiredPosition, 0);
    // Linked both ways to the starting branch only, its end on that branch's start.
    EXPECT_EQ(fork->NextTrack(), spur);
    EXPECT_EQ(spur->PrevTrack(), fork);
    EXPECT_EQ(main->PrevTrack(), nullptr);
    EXPECT_TRUE(Track::IsAligned(fork->TrackAbsoluteEnd(), spur->TrackAbsoluteStart()));
    // Position 0 lies left of position 1.
    const engine::Vector3 across = fork->TrackAbsoluteStart().right();
    // The vector across points to the right, so a negative product means left. The limit of -1
    // also demands that the two branches lie more than a metre apart across the track.
    EXPECT_LT(engine::Vec3::Dot(spur->transform()->position() - main->transform()->position(), across), -1.0f);

    auto* second = fork2->GetComponent<TrackSwitcher>();
    // This junction starts at position 1, so the piece linked ahead is the second name in its
    // list, Main2, and not Loop.
    EXPECT_EQ(fork2->NextTrack(), main2);
    EXPECT_EQ(second->desiredPosition, 1);
    // The loop runs onto the start of Main2A, which keeps its own link back.
    EXPECT_EQ(loop->NextTrack(), main2);
    EXPECT_EQ(main2->PrevTrack(), fork2);
    EXPECT_TRUE(Track::IsAligned(loop->TrackAbsoluteEnd(), main2->TrackAbsoluteStart()));

    auto* control = world.Find("Control")->GetComponent<SpeedControl>();
    // The control holds its two switchers in the order the line meets them: Fork in the first
    // slot, Fork2 in the second.
    EXPECT_EQ(control->tSwitcher.get(), first);
    EXPECT_EQ(control->tSwitcher2.get(), second);
    auto* route = world.FindObjectOfType<LevelRoute>();
    ASSERT_TRUE(route);
    // At Fork the route passes over position 0, Spur, and takes 1. At Fork2 both ways are clear,
    // so it takes 0, Loop, although that switch starts at 1; Loop still reaches the park because
    // it rejoins at Main2A.
    EXPECT_EQ(route->positions, (std::vector<int>{1, 0})) << "off the forbidden spur; at the second, the first clear one";
    EXPECT_EQ(route->cruiseSpeed, 8.0f);

    // Triggers and the park stand on their branches (the nearest point is found on ten chords, to a few centimetres).
    for (const char* name : {"trackCrossedTrigger", "canSwitch", "parkTrigger"}) {
        engine::Vector3 at = world.Find(name)->transform()->position();
        Track* on = std::string(name) == "trackCrossedTrigger" ? spur : main2;
        // A trigger's centre is 3 m above the rails, so that height is taken off before measuring
        // the distance to the track.
        EXPECT_LT(engine::Vec3::Distance(on->NearestPointAbsolute(at).position, at - engine::Vector3(0, 3, 0)), 0.25f) << name;
    }
}

TEST_F(LevelFixture, ACouplingStrengthTriggerCarriesItsStrength) {
    engine::Json d = Minimal();
    // Assigning the array replaces Minimal's canSwitch trigger, so this is the only one listed in
    // the description.
    d["triggers"] = engine::Json::parse(R"([{"name": "cartPhysicChanger", "at": 30, "breakTorque": 25000}])");
    ASSERT_TRUE(LoadBuilt(d, "Level4.json", "Built"));
    auto* changer = world.Find("cartPhysicChanger")->GetComponent<CartPhysicChanger>();
    ASSERT_TRUE(changer);
    EXPECT_EQ(changer->breakTorque, 25000);
}

TEST_F(LevelFixture, AWreckingTriggerCarriesItsEndOnlyWhenItHasOne) {
    engine::Json d = Minimal();
    d["triggers"] = engine::Json::parse(
        R"([{"name": "levelFailedTrigger", "at": 30, "failAfter": 2.5}, {"name": "levelFailedTrigger", "at": 60}])");
    ASSERT_TRUE(LoadBuilt(d, "Level4.json", "Built"));
    std::vector<float> ends;
    // Both triggers have the same name, so a lookup by name could not tell them apart. Walking the
    // objects in world order gives the values in the order of the description, with 0 standing for
    // a trigger that has no WreckEnd component.
    for (engine::GameObject* o : world.Ordered())
        if (o->name == "levelFailedTrigger") ends.push_back(o->GetComponent<WreckEnd>() ? o->GetComponent<WreckEnd>()->seconds : 0.0f);
    EXPECT_EQ(ends, (std::vector<float>{2.5f, 0.0f}));
}

// Checks the tags and names by which other code finds its objects, then how the three pieces are
// joined. Renaming an object in the builder breaks such lookups even when the level looks right.
TEST_F(LevelFixture, BuiltLevelHasTheLevelVocabulary) {
    ASSERT_TRUE(LoadBuilt(Minimal(), "Level4.json", "Built"));
    for (const char* tag : {"MainCamera", "Timer", "mainCameraPos", "parkCameraPos", "tramModel"})
        EXPECT_TRUE(world.FindWithTag(tag)) << tag;
    ASSERT_TRUE(GameManager::_instance->_hud) << "the level controller found the HUD by its tag (and hid it)";
    EXPECT_EQ(GameManager::_instance->_hud->tag, "HUD");
    for (const char* name : {"Cart1", "Cart2", "Control", "driverCam", "canSwitch", "parkTrigger"})
        EXPECT_TRUE(world.Find(name)) << name;
    // The slider belongs to the hidden HUD, and the lookup by name on the next line needs it to be
    // active.
    GameManager::_instance->_hud->SetActive(true);
    EXPECT_TRUE(world.Find("Verticle Slider"));
    EXPECT_TRUE(world.Find("Cart1")->GetComponent<CartTriggerCheck>());
    EXPECT_EQ(GameManager::_instance->currentLevel, 4);

    // The pieces come back in line order: 0 is the straight, 1 the bend and 2 the slope. The index
    // checks below depend on that.
    auto tracks = world.FindObjectsOfType<Track>();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0]->NextTrack(), tracks[1]);
    EXPECT_EQ(tracks[2]->PrevTrack(), tracks[1]);
    EXPECT_TRUE(Track::IsAligned(tracks[0]->TrackAbsoluteEnd(), tracks[1]->TrackAbsoluteStart())) << "joined end to start";
    EXPECT_TRUE(Track::IsAligned(tracks[1]->TrackAbsoluteEnd(), tracks[2]->TrackAbsoluteStart()));
    // The bend turns left by 30 degrees, the slope climbs 2.
    EXPECT_NEAR(tracks[2]->TrackAbsoluteStart().forward().x, -0.5f, 1e-3f);
    // The straight and the bend are level, so the slope's rise of 2 is the full height at the end
    // of the line.
    EXPECT_NEAR(tracks[2]->TrackAbsoluteEnd().position.y, 2.0f, 1e-3f);
    auto* cart = world.Find("Cart1")->GetComponent<TrackCart>();
    EXPECT_EQ(cart->CurrentTrack(), tracks[0]);
    // The trigger stands on the line 50 m along it: 10 m into the bend.
    engine::Vector3 trigger = world.Find("canSwitch")->transform()->position();
    // Only x is compared, since the trigger stands above the rails and its height would spoil a
    // full distance.
    EXPECT_NEAR(tracks[1]->NearestPointAbsolute(trigger).position.x, trigger.x, 0.05f);
}

// Each case spoils one thing in a good description, and the message must name the field by its
// path. In a merge patch null removes a member, so {"level": null} tests a missing level; a nested
// object such as "train" is added when Minimal has none.
TEST(LevelBuilder, BadDescriptionsAreRefusedWithPathAndField) {
    // The numbers are chosen against known limits: a radius of 14 is just under the minimum of 15,
    // and a trigger at 900 lies far beyond the line's 96 m or so. Messages with the file name in
    // front also check that prefix.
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
        {R"({"stations": [{"piece": "Bend"}, {"piece": "Nowhere"}]})", "stations[1].piece: names no piece of the line ('Nowhere')"},
        {R"({"stations": [{"piece": "Bend"}, {"piece": "Bend"}]})", "stations[1].piece: another station stands on 'Bend'"},
        {R"({"station": {"piece": "Bend"}, "stations": [{"piece": "Bend"}]})", "stations: give either station or stations"},
        {R"({"endOfLine": "Bounce"})", "endOfLine: expected FallOffTrack, ContinueStraight or EndStop"},
        {R"({"train": {"carts": 9}})", "train.carts: must be between 1 and 6"},
        {R"({"countdown": {"minutes": "two"}})", "countdown.minutes: expected a whole number"},
        {R"({"weather": "rain"})", "weather: unknown field"},
        {R"({"triggers": [{"name": "x", "at": 5, "size": [1e9, 1, 1]}]})", "triggers[0].size[0]: must be between 0.1 and 1000"},
        {R"({"triggers": [{"name": "cartPhysicChanger", "at": 5}]})", "triggers[0].breakTorque: a cartPhysicChanger trigger needs"},
        {R"({"triggers": [{"name": "canSwitch", "at": 5, "breakTorque": 9}]})", "triggers[0].breakTorque: only a cartPhysicChanger"},
        {R"({"triggers": [{"name": "canSwitch", "at": 5, "failAfter": 3}]})", "triggers[0].failAfter: only a levelFailedTrigger"},
        {R"({"triggers": [{"name": "levelFailedTrigger", "at": 5, "failAfter": 90}]})", "triggers[0].failAfter: must be between 0 and 60"},
    };
    for (auto& c : cases) {
        // A fresh document per case keeps one patch from leaking into the next.
        engine::Json d = Minimal();
        d.merge_patch(engine::Json::parse(c.change));
        std::string error;
        EXPECT_FALSE(LevelBuilder::Build(d, "Level4.json", &error)) << c.change;
        // A substring is enough here, so wording after the checked part may change, and further
        // refusals caused by the same patch do not fail the case.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.change << " gave: " << error;
    }
}

// A designer fixing a description sees every refusal at once, one a line.
TEST(LevelBuilder, EveryRefusalOfADescriptionIsReportedAtOnce) {
    // The patch holds seven mistakes. The canSwitch trigger between the two bad ones is valid,
    // which shows that the index in a message counts entries of the array and not errors: the
    // nameless trigger is reported as triggers[2].
    engine::Json d = Minimal();
    d.merge_patch(engine::Json::parse(R"({"weather": "rain", "countdown": {"minutes": "two"},
        "triggers": [{"name": "x", "at": 5, "on": "Nowhere"}, {"name": "canSwitch", "at": 5}, {"at": 5}],
        "stations": [{"piece": "Nowhere"}, {"piece": "Bend", "side": "up"}], "train": {"carts": 9}})"));
    std::string error;
    EXPECT_FALSE(LevelBuilder::Build(d, "Level4.json", &error));
    // The list is in the order the refusals are reported, not the order in the patch, where train
    // comes last and countdown second. Adding a check or moving one in the builder can require a
    // change here.
    const char* expected[] = {"Level4.json: weather: unknown field", "Level4.json: countdown.minutes: expected a whole number",
                              "Level4.json: triggers[0].on: names no line or branch", "Level4.json: triggers[2].name: is missing",
                              "Level4.json: stations[0].piece: names no piece", "Level4.json: stations[1].side: expected right or left",
                              "Level4.json: train.carts: must be between 1 and 6"};
    std::vector<std::string> lines;
    std::stringstream in(error);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The counts must agree before the loop, which uses one index for both lists. This also
    // catches an extra refusal that follows from another one.
    ASSERT_EQ(lines.size(), std::size(expected)) << error;
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. The rest of the line may carry details such as the offending name.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
}

// The same scheme as for the minimal description, applied to what ties lines together: junction
// positions, branch names, and the places of triggers and the park on a branch.
TEST(LevelBuilder, BadJunctionsAndBranchesAreRefusedWithPathAndField) {
    // A patched "line" has to repeat the Fork piece, or the branches would lose their junction.
    // The trigger at 40 on Spur is refused with a range that begins "0 .. 2", as that branch is
    // only about 20.9 m long. When two pieces share a name the later one is blamed: MainA on the
    // main line stands, and branches[1].line[0] is reported.
    const struct {
        const char* change;  // a JSON merge patch on the branching description
        const char* message;
    } cases[] = {
        {R"({"line": [{"straight": 40}, {"name": "Fork", "straight": 12, "junction": {"positions": []}}]})",
         "Level5.json: line[1].junction.positions: a junction needs at least one position"},
        {R"({"line": [{"straight": 40}, {"name": "Fork", "straight": 12, "junction": {"positions": ["Spur", "Nowhere"]}}]})",
         "line[1].junction.positions[1]: names no branch ('Nowhere')"},
        {R"({"line": [{"name": "Fork", "straight": 12, "junction": {"positions": ["Spur", "Main"]}}, {"straight": 40}]})",
         "line[0].junction: a junction is the last piece of its line"},
        {R"({"line": [{"straight": 40}, {"name": "Fork", "straight": 12, "junction": {"positions": ["Spur", "Main"], "position": 2}}]})",
         "line[1].junction.position: must be between 0 and 1"},
        {R"({"line": [{"straight": 40}, {"name": "Fork", "straight": 12, "junction": {"positions": ["Spur", "Spur"]}}]})",
         "line[1].junction.positions[1]: the branch 'Spur' starts from another junction position already"},
        {R"({"line": [{"straight": 40}, {"name": "Fork", "straight": 12, "junction": {"positions": ["Main"]}}]})",
         "branches[0]: no junction names the branch 'Spur'"},
        {R"({"triggers": [{"name": "canSwitch", "on": "Siding", "at": 3}]})", "triggers[0].on: names no line or branch ('Siding')"},
        {R"({"triggers": [{"name": "canSwitch", "on": "Spur", "at": 40}]})", "triggers[0].at: must lie on the line (0 .. 2"},
        {R"({"park": {"on": "Main", "at": 400}})", "park.at: must lie on the line"},
        {R"({"line": [{"straight": 40}, {"name": "MainA", "straight": 12, "junction": {"positions": ["Spur", "Main"]}}]})",
         "branches[1].line[0].name: names another piece already ('MainA')"},
    };
    for (auto& c : cases) {
        engine::Json d = Branching();
        d.merge_patch(engine::Json::parse(c.change));
        std::string error;
        EXPECT_FALSE(LevelBuilder::Build(d, "Level5.json", &error)) << c.change;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.change << " gave: " << error;
    }
    // Arrays are replaced whole by a merge patch, so the branch edits go on the document.
    auto refused = [](const std::function<void(engine::Json&)>& edit) {
        // Edits a fresh document in place, requires that it is refused, and hands the error text
        // back for the caller to search.
        engine::Json d = Branching();
        edit(d);
        std::string error;
        EXPECT_FALSE(LevelBuilder::Build(d, "Level5.json", &error));
        return error;
    };
    // Index 3 is Loop, the one branch that rejoins another piece.
    EXPECT_NE(refused([](engine::Json& d) { d["branches"][3]["rejoin"] = "Nowhere"; }).find("branches[3].rejoin: names no piece ('Nowhere')"),
              std::string::npos);
    // Renaming Spur to Main makes the first branch the owner of the name, so the untouched second
    // branch is the one reported.
    EXPECT_NE(refused([](engine::Json& d) { d["branches"][0]["name"] = "Main"; }).find("branches[1].name: names another line already ('Main')"),
              std::string::npos);
    EXPECT_NE(refused([](engine::Json& d) {
                  // Main2 gets a third junction on its only, and so last, piece. The branch Extra
                  // is added with it, so that the position names something real and the number of
                  // junctions is what gets refused.
                  d["branches"][2]["line"][0]["junction"] = engine::Json::parse(R"({"positions": ["Extra"]})");
                  d["branches"].push_back(engine::Json::parse(R"({"name": "Extra", "line": [{"straight": 10}]})"));
              }).find("branches: a level has at most two junctions"),
              std::string::npos);
}

// Compares each door's closed and open places in the body's own frame, where x runs across the
// vehicle and z along it. The open place is calculated and no door is moved.
TEST_F(LevelFixture, EachDoorSlidesAlongItsOwnSideOfTheBody) {
    ASSERT_TRUE(LoadBuilt(Minimal(), "Level4.json", "Built"));
    engine::Transform* body = world.FindWithTag("tramModel")->transform();
    for (const char* name : {"Door0", "Door1"}) {
        engine::GameObject* door = world.Find(name);
        ASSERT_TRUE(door) << name;
        engine::Transform* t = door->transform();
        const engine::Vector3 closed = body->InverseTransformPoint(t->position());
        engine::Vector3 local = t->localPosition();
        // The script's xPos is measured along x of the door's parent, while the slide shows up
        // along z of the body. The point therefore goes from the parent's space to the world and
        // from there into the body's space.
        local.x = door->GetComponent<DoorScript>()->xPos;
        const engine::Vector3 open = body->InverseTransformPoint(t->parent()->TransformPoint(local));
        EXPECT_NEAR(open.x, closed.x, 1e-4f) << name << " stays on its side";
        // The direction of the slide is left open by taking the absolute value: either door may
        // move forwards or backwards.
        EXPECT_NEAR(std::fabs(open.z - closed.z), 1.35f, 1e-4f) << name << " slides by its width along the body";
        EXPECT_GT(std::fabs(closed.x), 1.0f) << name << " hangs at the side";
    }
}

TEST_F(LevelFixture, OnTheFirstLevelTheAccelerationHandShowsFromTheFirstFrame) {
    engine::Json d = Minimal();
    d["level"] = 1;
    ASSERT_TRUE(LoadBuilt(d, "Level1.json", "Built"));
    // One step of kDt is a single frame. A hand that waited for the HUD to appear would still be
    // missing here.
    Run(kDt);
    engine::GameObject* hand = world.Find("HandAccel");
    ASSERT_TRUE(hand);
    EXPECT_TRUE(hand->activeInHierarchy());
    EXPECT_FALSE(GameManager::_instance->_hud->activeSelf()) << "while the HUD is still hidden";
}

namespace {

// The longest line a description may have: every piece at its longest. Its
// rails are welded into colliders and lined with scenery on load.
engine::Json LongestLine(size_t pieces) {
    // The new array drops Minimal's three pieces but keeps its trigger at 50 and park at 90, which
    // both fit on the first 1000 m piece. A hundred pieces make a line of 100 km.
    engine::Json d = Minimal();
    d["line"] = engine::Json::array();
    // The double braces build an object with one member; a single pair would not give a piece.
    for (size_t i = 0; i < pieces; ++i) d["line"].push_back({{"straight", 1000}});
    return d;
}

}  // namespace

TEST(LevelBuilder, LinesAreLimitedToAHundredPieces) {
    std::string error;
    EXPECT_FALSE(LevelBuilder::Build(LongestLine(101), "Level4.json", &error));
    // The whole text is compared, so the excess must be the only refusal and must not bring a
    // second one for the pieces themselves.
    EXPECT_EQ(error, "Level4.json: line: holds at most 100 entries");
}

TEST_F(LevelFixture, TheLongestAllowedLineLoads) {
    ASSERT_TRUE(LoadBuilt(LongestLine(100), "Level4.json", "Long"));
    Run(0.1);  // the first physics steps build the colliders
    // Pieces without a name are numbered from 0, so Track99 is the hundredth and proves that the
    // line was built to its end.
    EXPECT_TRUE(world.Find("Track99"));
    EXPECT_TRUE(world.Find("Scenery"));
}
