/*
 * Checks how a built level looks and what it tells the player: tram bodies and couplings from the
 * catalogue, wheels, track-side furniture, the HUD texts and the field of view. Tests that need a
 * running level use TramLooks, whose LoadLine stores the chosen tram, builds the scene from Line()
 * and runs it for a moment. The others call the part builder, the description parser or small
 * calculations directly, or read the level files. Many expected counts and distances follow from
 * Line(), so a change to it changes them too.
 */
#include "LevelFixture.h"

#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "level/FieldOfViewFit.h"
#include "level/HudReadout.h"
#include "level/LevelDescription.h"
#include "level/TrackSideArt.h"
#include "menu/PrefKeys.h"
#include "tram/TramCatalog.h"
#include "tram/TramLook.h"

#include "menu/SceneVocabulary.h"

#include <algorithm>
#include <fstream>
#include <set>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

// Three carts; the main line forks, its spur ends open, the station is on the main branch.
engine::Json Line() {
    // Lengths the tests below rely on: the fork ends at 60 + 12 = 72 m, "Stop" begins 20 m into
    // the branch "Main", and the park lies 90 m into it. Position 1 counts from zero in the list
    // of positions and so selects "Main".
    return engine::Json::parse(R"({
      "level": 6,
      "line": [ {"straight": 60}, {"name": "Fork", "straight": 12, "junction": {"positions": ["Spur", "Main"], "position": 1}} ],
      "branches": [
        {"name": "Spur", "line": [ {"curve": {"radius": 60, "angle": -20}} ]},
        {"name": "Main", "line": [ {"straight": 20}, {"name": "Stop", "straight": 50}, {"straight": 30} ]}
      ],
      "station": {"piece": "Stop", "sign": "Elm Square"},
      "park": {"on": "Main", "at": 90},
      "train": {"carts": 3}
    })");
}

// The highest vertex in the mesh's own coordinates; where the object stands is not included. A
// mesh without vertices gives -1e9.
float MaxY(const engine::Mesh& m) {
    float y = -1e9f;
    for (auto& v : m.vertices()) y = std::max(y, v.y);
    return y;
}

std::set<std::string> PartNames(const TramLook& look) {
    std::set<std::string> names;
    for (auto& [name, mesh] : look.BuildParts()) names.insert(name);
    return names;
}

}  // namespace

class TramLooks : public LevelFixture {
protected:
    // The preference has to be stored before the build, which takes the looks and coupling
    // strengths from it. A failed ASSERT leaves only this function, so the calling test goes on.
    void LoadLine(int currentTram) {
        engine::Preferences::SetInt(PrefKeys::CurrentTram, currentTram);
        ASSERT_TRUE(LoadBuilt(Line(), "Level6.json", "Built"));
        Run(0.05);
    }
};

TEST_F(TramLooks, TheDrivenTramSetsTheLookOfEveryCarAndTheStrengthOfTheCouplings) {
    for (int tram = 0; tram < 3; ++tram) {
        SetUp();
        LoadLine(tram);
        // The stored tram number is also the index into the catalogue.
        const TramCatalogEntry& entry = TramCatalog()[static_cast<size_t>(tram)];
        std::vector<TramLook*> looks = world.FindObjectsOfType<TramLook>();
        ASSERT_EQ(looks.size(), 3u) << "the driven tram and one shown look per trailer";
        for (TramLook* look : looks) {
            EXPECT_EQ(look->shape, static_cast<int>(entry.shape)) << "tram " << tram;
            EXPECT_EQ(look->body, entry.body) << "tram " << tram;
        }
        // Only the driven car has a cab; the two trailers share its shape and body colour without
        // one.
        EXPECT_EQ(std::count_if(looks.begin(), looks.end(), [](TramLook* l) { return l->cab; }), 1);
        int couplings = 0;
        for (auto* joint : world.FindObjectsOfType<engine::FixedJoint>()) {
            // Other fixed joints may exist in the level; those named "joint" are the couplings,
            // and three carts need two.
            if (joint->gameObject()->name != "joint") continue;
            ++couplings;
            EXPECT_FLOAT_EQ(joint->breakForce, entry.couplingStrength) << "tram " << tram;
            EXPECT_FLOAT_EQ(joint->breakTorque, entry.couplingStrength) << "tram " << tram;
        }
        EXPECT_EQ(couplings, 2);
    }
}

TEST_F(TramLooks, DearerTramsCostMoreAndHoldHarder) {
    const auto& trams = TramCatalog();
    // Other tests index the catalogue up to entry 2, so fewer than three trams would break them as
    // well.
    ASSERT_GE(trams.size(), 3u);
    EXPECT_EQ(trams[0].price, 0);
    // Each tram is compared with the one before it, so the catalogue must stay sorted, with no two
    // prices or strengths equal.
    for (size_t i = 1; i < trams.size(); ++i) {
        EXPECT_GT(trams[i].price, trams[i - 1].price);
        EXPECT_GT(trams[i].couplingStrength, trams[i - 1].couplingStrength);
    }
}

TEST_F(TramLooks, WheelsBecomeDiscsThatKeepTurning) {
    LoadLine(0);
    engine::GameObject* wheel = Find("Wheel0");
    ASSERT_TRUE(wheel);
    const auto& mesh = wheel->GetComponent<engine::MeshFilter>()->mesh;
    ASSERT_TRUE(mesh);
    EXPECT_NEAR(mesh->boundsSize().y, 0.84f, 0.02f) << "a disc of the wheel's radius, not the placeholder box";
    EXPECT_NEAR(mesh->boundsSize().x, 0.14f, 0.01f) << "thin across the rails";
    EXPECT_EQ(wheel->transform()->childCount(), 1) << "a spoke shows the turning";
    // Exchanging the mesh must not stop the spin. Only a change of rotation is asked for, not an
    // amount.
    const engine::Quaternion before = wheel->transform()->rotation();
    Run(0.1);
    EXPECT_FALSE(engine::Quat::Approximately(before, wheel->transform()->rotation()));
}

TEST(TramLook, EachShapeHasItsOwnPartsAndADrivingCarReachesTheWire) {
    TramLook look;
    std::vector<float> roofHeights;
    for (int shape = 0; shape < 3; ++shape) {
        // BuildParts is called anew after each change of shape or cab, so a single look can serve
        // for all the variants.
        look.shape = shape;
        look.cab = true;
        const auto parts = look.BuildParts();
        for (const char* part : {"Shell", "Glass", "Roof", "Pantograph", "Lights", "Tail", "Bogies"})
            EXPECT_TRUE(PartNames(look).count(part)) << "shape " << shape << " " << part;
        for (auto& [name, mesh] : parts) {
            if (name == "Pantograph") {
                // Part meshes are measured from the body's origin, which sits bodyHeight above the
                // rails; adding it makes the top of the pantograph comparable with the wire.
                EXPECT_NEAR(MaxY(*mesh) + look.bodyHeight, TrackSideArt::WireHeight, 0.05f) << shape;
            }
            if (name == "Roof") roofHeights.push_back(MaxY(*mesh));
        }
        // The same shape again as a trailer: what reaches for the wire and the lights must go,
        // while the doors become part of the body.
        look.cab = false;
        const auto trailer = PartNames(look);
        EXPECT_FALSE(trailer.count("Pantograph")) << shape;
        EXPECT_FALSE(trailer.count("Lights")) << shape;
        EXPECT_TRUE(trailer.count("Doors")) << "a trailer's doors stay shut";
    }
    std::sort(roofHeights.begin(), roofHeights.end());
    // After sorting, the ends are the lowest and the highest roof. Two shapes may still be close
    // to each other.
    EXPECT_GT(roofHeights.back() - roofHeights.front(), 0.2f) << "roof lines differ between shapes";
}

TEST(TramDescriptions, TramsComeFromTheCatalogueUnlessTheLevelSaysOtherwise) {
    engine::Json d = Line();
    LevelDescription plain = ParseLevelDescription(d);
    ASSERT_EQ(plain.trams.size(), TramCatalog().size());
    EXPECT_EQ(plain.trams[2].shape, static_cast<int>(TramShape::Heritage));
    EXPECT_EQ(plain.stations.front().sign, "Elm Square");

    // A "trams" list in the level replaces the whole catalogue rather than adding to it, hence the
    // size of 1 below.
    d["trams"] = engine::Json::parse(R"([{"name": "Tram0", "look": "heritage", "coupling": 5000}])");
    LevelDescription own = ParseLevelDescription(d);
    ASSERT_EQ(own.trams.size(), 1u);
    EXPECT_EQ(own.trams[0].shape, static_cast<int>(TramShape::Heritage));
    EXPECT_EQ(own.trams[0].couplingStrength, 5000);

    const struct {
        const char* patch;
        const char* path;
    } bad[] = {{R"({"trams": [{"look": "boxy"}]})", "trams[0].look"},
               {R"({"station": {"piece": "Stop", "sign": "A sign far too long to fit on it"}})", "station.sign"}};
    for (auto& b : bad) {
        engine::Json broken = Line();
        // A JSON merge patch merges objects key by key but replaces arrays whole, so everything
        // the patch doesn't name stays valid and the one broken value is the only error expected.
        broken.merge_patch(engine::Json::parse(b.patch));
        try {
            ParseLevelDescription(broken);
            // Reached only when the parser did not throw.
            ADD_FAILURE() << b.path << " accepted";
        } catch (const LevelDescriptionErrors& e) {
            // Exactly one error, so that a single mistake isn't reported several times; it also
            // guards the access to e.all[0].
            ASSERT_EQ(e.all.size(), 1u) << b.path;
            EXPECT_EQ(e.all[0].path, b.path);
        }
    }
}

TEST_F(TramLooks, TheLineGetsItsFurniture) {
    LoadLine(0);
    int ballast = 0, wires = 0, masts = 0, stops = 0;
    for (auto* filter : world.FindObjectsOfType<engine::MeshFilter>()) {
        const std::string& name = filter->gameObject()->name;
        // Each comparison adds 0 or 1, so one pass over the meshes counts all four kinds. The
        // three lines are the main line and its two branches.
        ballast += name == "Ballast";
        wires += name == "Wire";
        masts += name == "Masts";
        stops += name == "BufferStop";
    }
    EXPECT_EQ(ballast, 3) << "one bed per line";
    EXPECT_EQ(wires, 3);
    EXPECT_EQ(masts, 3);
    EXPECT_EQ(stops, 3) << "behind the start, at the spur's end and at the main branch's end";
    EXPECT_TRUE(Find("Shelter"));
    EXPECT_TRUE(Find("NameSign"));
    EXPECT_TRUE(Find("Shadow")) << "a blob shadow rides under the cars";
}

TEST_F(TramLooks, NothingStandsWhereThePlatformViewLooksFrom) {
    LoadLine(0);
    engine::GameObject* park = world.FindWithTag("parkCameraPos");
    ASSERT_TRUE(park);
    const engine::Vector3 view = park->transform()->position();
    int standing = 0;
    for (auto* filter : world.FindObjectsOfType<engine::MeshFilter>()) {
        const std::string& name = filter->gameObject()->name;
        if (name != "Building" && name != "Tree") continue;
        ++standing;
        const engine::Vector3 p = filter->transform()->position();
        // Height is set to zero on both sides, so only the distance over the ground counts; a
        // camera high above a tree would otherwise seem far enough away.
        EXPECT_GT(engine::Vec3::Distance({p.x, 0, p.z}, {view.x, 0, view.z}), 7.0f) << name;
    }
    // Without this the test would also pass on a line with no scenery at all.
    EXPECT_GT(standing, 10) << "the rest of the scenery stays";
}

TEST(TrackSideArt, LetteringSetsOneSquarePerLitCellAndSkipsUnknownCharacters) {
    const struct {
        const char* text;
        size_t cells;
    } cases[] = {{"I", 15}, {"  ", 0}, {"I?I", 30}, {"i", 15}};
    // A square is two triangles, so six indices per cell: "I" has 15 lit cells and 90 indices. The
    // unknown "?" adds none, and a small letter is drawn like its capital.
    for (auto& c : cases)
        EXPECT_EQ(TrackSideArt::MakeLettering(c.text, 0.7f)->triangles().size(), c.cells * 6) << c.text;
    // At a height of 0.7 a cell measures 0.1, and 2 * 6 - 1 = 11 cells make 1.1.
    EXPECT_NEAR(TrackSideArt::LetteringWidth("AB", 0.7f), 1.1f, 1e-4f) << "two cells of six, less the last gap";
}

TEST_F(TramLooks, TheHudReadsTheSpeedAndTheDistanceToTheNextStop) {
    LoadLine(0);
    // The argument lets the search find inactive objects too; the HUD is still hidden at this
    // point.
    auto* readout = world.FindObjectOfType<HudReadout>(true);
    ASSERT_TRUE(readout) << "on the HUD, which the level controller hides at first";
    engine::GameObject* hud = readout->gameObject();
    // The lead cart's front starts 34.4 m along the main line (72 m to the fork);
    // it stops 27.4 + 5 m into "Stop", 20 m into the branch; the park is 90 m into it.
    ASSERT_EQ(readout->stops.size(), 2u);
    // Comes to 90 m for the station; the park below comes to 127.6 m. Both are measured from where
    // the lead cart's front starts.
    EXPECT_NEAR(readout->stops[0], 72 + 20 + 32.4 - 34.4, 0.05);
    EXPECT_NEAR(readout->stops[1], 72 + 90 - 34.4, 0.05);
    hud->SetActive(true);
    auto text = [&](const char* name) { return Find(name)->GetComponent<engine::ui::Text>()->text; };
    // After 89.6 m the station is only 0.4 m away and gives way to the park, 127.6 - 89.6 = 38 m
    // ahead. After 127.3 m the park is 0.3 m away and the text is empty.
    const struct {
        float travelled;
        const char* stop;
    } cases[] = {{0, "Elm Square 90 m"}, {89.6f, "End 38 m"}, {95, "End 33 m"}, {127.3f, ""}};
    for (auto& c : cases) {
        // Set by hand because the train stands; the following short run lets the HUD rewrite its
        // text.
        readout->travelled = c.travelled;
        Run(0.02);
        EXPECT_EQ(text("StopText"), c.stop) << c.travelled;
    }
    EXPECT_EQ(text("SpeedText"), "0 km/h") << "the train stands until the throttle rises";
    // 10 m/s times 3.6.
    EXPECT_EQ(HudReadout::SpeedLabel(10), "36 km/h");
    EXPECT_EQ(HudReadout::StopLabel("End", 1520), "End 1.5 km");
}

TEST_F(TramLooks, TheHudReadoutsFollowEveryChangeOfWhatTheyShow) {
    LoadLine(0);
    auto* readout = world.FindObjectOfType<HudReadout>(true);
    ASSERT_TRUE(readout);
    readout->gameObject()->SetActive(true);
    // Returns a reference, so the same helper reads a text and overwrites it.
    auto label = [&](const char* name) -> std::string& { return Find(name)->GetComponent<engine::ui::Text>()->text; };
    // The rows run in order on one HUD, so each tests a change from the row before: distance,
    // name, both or neither. 2500 - 1060 = 1440 m shows as 1.4 km, 99.6 m as 100 m and 99.4 m as
    // 99 m. The "stale" row repeats the previous values, so the text must be restored although
    // nothing it shows has changed.
    const struct {
        float stop, travelled;
        const char* name;
        const char* overwrite;  // another writer's text put there before the frame
        const char* shown;
    } cases[] = {
        {2500, 1000, "Far", nullptr, "Far 1.5 km"},
        {2500, 1060, "Far", nullptr, "Far 1.4 km"},
        {100, 0, "Far", nullptr, "Far 100 m"},
        {100, 0, "Far", "stale", "Far 100 m"},
        {100, 0, "Near", nullptr, "Near 100 m"},
        {100, 0.4f, "Near", nullptr, "Near 100 m"},
        {100, 0.6f, "Near", nullptr, "Near 99 m"},
        {100, 99.6f, "Near", nullptr, ""},
        {100, 0, "Near", nullptr, "Near 100 m"},
    };
    for (auto& c : cases) {
        // Stops and names belong together by index, so both lists are replaced before the next
        // frame.
        readout->stops = {c.stop};
        readout->stopNames = {c.name};
        readout->travelled = c.travelled;
        if (c.overwrite) label("StopText") = c.overwrite;
        Run(0.02);
        EXPECT_EQ(label("StopText"), c.shown) << c.stop - c.travelled << " " << c.name;
    }
    EXPECT_EQ(label("SpeedText"), "0 km/h");
    label("SpeedText") = "stale";
    Run(0.02);
    EXPECT_EQ(label("SpeedText"), "0 km/h") << "the same speed is written again over another writer's text";
}

TEST(LevelFiles, EveryTriggerNameIsUsedBySomeLevel) {
    // What the builder writes on its own: the park, the station stop, the AI trams' reveal volumes.
    std::set<std::string> used{"parkTrigger", "station1Trigger"};
    for (int n = 1; n <= 15; ++n) {
        const std::string path = LevelPath(n);
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        const engine::Json d = engine::Json::parse(in);
        // A level without a "triggers" entry counts as having an empty list.
        for (const auto& t : d.value("triggers", engine::Json::array())) used.insert(t["name"].get<std::string>());
        if (d.contains("ai")) used.insert("aiTriggerCheck");
    }
    namespace T = SceneVocabulary::Triggers;
    // Written out by hand, so a new name in the vocabulary is checked only once it is added here.
    for (const char* name : {T::Brake, T::Park, T::StationStop, T::StationHold, T::SwitchHelp, T::NextJunction, T::TrackCrossed,
                             T::LevelFailed, T::AiBrake, T::Turning, T::TakeLeft, T::TakeRight, T::CanSwitch, T::CannotSwitch,
                             T::AiTram, T::CartPhysicChanger})
        EXPECT_TRUE(used.count(name)) << name;
}

TEST(FieldOfViewFit, ATallWindowOpensTheViewSoItStaysWideEnough) {
    FieldOfViewFit fit;
    // From a square window upwards the vertical angle stays at 60 degrees. Below that the width is
    // held instead: at 720 x 1280 it is 2 * atan(tan(30°) / 0.5625), about 91.5. At 0.2 the same
    // formula would give about 142, and the limit of 100 applies.
    const struct {
        float aspect, fov;
    } cases[] = {{16.0f / 9, 60}, {4.0f / 3, 60}, {1, 60}, {720.0f / 1280, 91.5f}, {0.2f, 100}};
    for (auto& c : cases) EXPECT_NEAR(fit.VerticalFovFor(c.aspect), c.fov, 0.3f) << c.aspect;
}
