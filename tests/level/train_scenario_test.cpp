// Whole trains on small lines of our own, checked from the trace file the run
// writes, as anyone outside the program would check it.

#include "LevelFixture.h"

#include "engine/trace.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "level/LevelBuilder.h"
#include "track/SpeedControl.h"
#include "track/Track.h"
#include "track/TrackCart.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

// One data row of the trace. A row with an empty event is a periodic sample of one cart; a row
// with an event reports something that happened, and the test sorts the two apart on that field
// alone.
struct TraceRow {
    double t = 0;
    std::string cart, piece, event, detail;
    double distance = 0, speed = 0, slider = 0, target = 0;
};

// Checks the header, then turns each further line into a TraceRow by column position, so a change
// of column order in the trace must be followed here. The header check is an EXPECT because ASSERT
// macros need a void function. If the file can't be opened, the header check fails and the result
// is empty.
std::vector<TraceRow> ReadTrace(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, engine::Trace::kHeader);
    std::vector<TraceRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
        // Splitting drops an empty last cell: "a,b," gives two cells. Padding to ten keeps f[8]
        // and f[9] valid on rows that end early.
        f.resize(10);
        // std::stod throws on an empty string, so a blank number column is read as 0.
        auto num = [](const std::string& s) { return s.empty() ? 0.0 : std::stod(s); };
        rows.push_back(TraceRow{num(f[0]), f[2], f[3], f[8], f[9], num(f[4]), num(f[5]), num(f[6]), num(f[7])});
    }
    return rows;
}

// One file per process: test runs of other checkouts on the same machine must not share it.
std::string TracePath(const std::string& name) {
    // Process 4321 playing "DownhillHold" writes tramline_4321_DownhillHold.csv. Within one
    // process only the name tells files apart, so each test needs its own.
    return (std::filesystem::temp_directory_path() / ("tramline_" + std::to_string(getpid()) + "_" + name + ".csv")).string();
}

// Picks the branch of checks that TrainScenario.Plays runs after the checks common to all
// scenarios.
enum class Expect { Stands, TakesTheBend, StopsAtThePlatform, RestsAtTheEndStop, Completes };

// Filled by position in Scenarios(), so the order of the fields matters. The two text pointers own
// nothing and must stay valid until the last test has run; see Keep().
struct Scenario {
    const char* name;
    const char* description;  // a level description
    Expect expect;
    // At 0 the throttle is never touched, which is how DownhillHold leaves the cart standing.
    float slider = 0;   // the throttle, set once the countdown runs
    int fps = 60;
    double seconds = 30;
    // Read only for StopsAtThePlatform and RestsAtTheEndStop.
    double planned = 0;  // where the lead cart should stand, metres along the line
    // With 0.1, a cart that enters at 8 m/s must stay above 7.2 m/s.
    double maxLoss = 0.1;  // of the speed at which a cart enters a bend
};

// GoogleTest finds this by argument-dependent lookup and shows the scenario's name in its
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// A quarter circle between two straights. The arc is about 23.6 m long at radius 15 and 62.8 m at
// radius 40, so the long trains have carts on both sides of the tight bend at once.
std::string Bend(int carts, int radius) {
    return "{\"level\": 3, \"boardingTime\": 0.5, \"drive\": {\"targetSpeed\": 8, \"maxForce\": 24000},"
           "\"line\": [{\"straight\": 80}, {\"name\": \"Bend\", \"curve\": {\"radius\": " + std::to_string(radius) +
           ", \"angle\": 90}}, {\"straight\": 200}], \"train\": {\"carts\": " + std::to_string(carts) + "}}";
}

// Two carts of 10 m with a gap of 1.2 m stop with the lead cart 16.2 m into the station piece.
const char* kStation = R"({"level": 2, "boardingTime": 0.5, "drive": {"targetSpeed": 8, "maxForce": 40000},
    "line": [{"straight": 300}, {"name": "Station", "straight": 60}, {"straight": 1000}],
    "station": {"piece": "Station", "wait": 3}, "train": {"carts": 2}})";

// Falls 8 m over 80 m and is played without throttle, so the cart has to hold itself on the slope.
const char* kRamp = R"({"level": 2, "boardingTime": 0.5, "line": [{"slope": {"length": 80, "rise": -8}}, {"straight": 40}],
    "train": {"carts": 1}})";

// Neither station nor park is described, so the end of the 60 m line is what has to stop the cart;
// it should rest at 59.5 m.
const char* kEndStop = R"({"level": 2, "boardingTime": 0.5, "drive": {"targetSpeed": 8, "maxForce": 8000},
    "line": [{"straight": 60}], "train": {"carts": 1}})";

const char* kEndStopTrain = R"({"level": 2, "boardingTime": 0.5, "drive": {"targetSpeed": 8, "maxForce": 8000},
    "line": [{"straight": 100}], "train": {"carts": 3}})";

// Four carts coupled where they stand in the tightest bend, the lead cart's front 25 m into it.
const char* kStartInBend = R"({"level": 3, "boardingTime": 0.5, "start": 85, "drive": {"targetSpeed": 8, "maxForce": 24000},
    "line": [{"straight": 60}, {"name": "Bend", "curve": {"radius": 15, "angle": 120}}, {"straight": 200}],
    "park": {"at": 150}, "train": {"carts": 4}})";

// The description lists no triggers of its own, only a park, and the level must still park and
// complete.
const char* kNoTriggers = R"({"level": 2, "boardingTime": 0.5, "line": [{"straight": 100}], "park": {"at": 60},
    "train": {"carts": 1}})";

// A function-local static is built on first use, so it is ready whenever the scenarios are
// generated, and it lives until the program ends.
std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
}
// The returned pointer holds only while the vector doesn't reallocate: a short string keeps its
// characters inside the string object, so moving it would leave the pointer dangling.
const char* Keep(std::string s) {
    Texts().push_back(std::move(s));
    return Texts().back().c_str();
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> list{
        {"DownhillHold", kRamp, Expect::Stands, 0, 60, 22},
        {"EndStopAtSpeed", kEndStop, Expect::RestsAtTheEndStop, 10, 60, 30, 59.5},
        {"NoTriggersLevel", kNoTriggers, Expect::Completes, 10, 60, 30},
        {"EndStopTrainAtSpeed", kEndStopTrain, Expect::RestsAtTheEndStop, 10, 60, 30, 99.5},
        {"StartInTightBend", kStartInBend, Expect::Completes, 10, 60, 20},
    };
    // Must happen before the first Keep(). One call of Scenarios() stores 33 texts: 12 bends with
    // a name and a description each, and 9 station names. Raise the number if added scenarios
    // bring the total above 64.
    Texts().reserve(64);
    for (int radius : {15, 25, 40})
        for (int carts : {1, 2, 3, 6})
            list.push_back({Keep("Bend" + std::to_string(radius) + "m" + std::to_string(carts) + "Carts"),
                            Keep(Bend(carts, radius)), Expect::TakesTheBend, 10, 60, 24});
    // The same stop is expected at 30, 60 and 120 frames per second and at each throttle setting:
    // 16.2 m into a station piece that begins after 300 m of straight.
    for (int slider : {20, 50, 100})
        for (int fps : {30, 60, 120})
            list.push_back({Keep("StationSlider" + std::to_string(slider) + "At" + std::to_string(fps)), kStation,
                            Expect::StopsAtThePlatform, float(slider), fps, 35, 300 + 16.2});
    return list;
}

class TrainScenario : public LevelFixture, public ::testing::WithParamInterface<Scenario> {
protected:
    // Plays the scenario; returns the largest angle between a cart body and its rails, degrees.
    float Play(const Scenario& s, const std::string& tracePath) {
        std::string error;
        auto scene = LevelBuilder::Build(engine::Json::parse(s.description), "Scenario.json", &error);
        EXPECT_TRUE(scene) << error;
        // The failure is already recorded, and going on would dereference an empty result.
        if (!scene) return 0;
        // The lambda holds its own copy of the scene and hands out a copy per load, so it doesn't
        // depend on the local variable.
        world.scenes().RegisterSource("Scenario", [d = *scene](std::string*) { return d; });
        // Opened before the load, so that whatever is traced from the first moment lands in the
        // file.
        EXPECT_TRUE(world.AddService<engine::Trace>().Open(tracePath, &error)) << error;
        EXPECT_TRUE(world.scenes().LoadSceneNow("Scenario"));
        const float dt = 1.0f / float(s.fps);
        // Rounds instead of truncating, since 30 s divided by a float 1/60 may come out just under
        // 1800 and lose a frame.
        auto frames = [&](double seconds) { return long(std::lround(seconds / dt)); };
        // Refs: a completed level loads the menu, and its carts are freed.
        std::vector<engine::Ref<TrackCart>> carts;
        // Counts up from Cart1 and stops at the first number that isn't found, so the carts must
        // be numbered without gaps.
        for (int i = 1; world.Find(("Cart" + std::to_string(i)).c_str()); ++i)
            carts.emplace_back(world.Find(("Cart" + std::to_string(i)).c_str())->GetComponent<TrackCart>());
        auto* control = world.Find("Control")->GetComponent<SpeedControl>();
        float skew = 0;
        // The throttle moves once, 2 s in: frame 60 at 30 fps, frame 240 at 120 fps.
        for (long f = 0, throttleAt = frames(2); f < frames(s.seconds); ++f) {
            if (f == throttleAt && s.slider > 0) control->courses[0].speedSlider->SetValue(s.slider);
            world.Frame(dt);
            // Measured after every frame, because a brief turn of the body would not show in the
            // final state. Carts that are freed or have no tangent or track yet are skipped.
            for (const engine::Ref<TrackCart>& ref : carts)
                if (TrackCart* c = ref.get(); c && c->LastTangent() && c->CurrentTrack())
                    skew = std::max(skew, engine::Vec3::Angle(c->transform()->forward(), c->LastTangent()->forward()));
        }
        // Closed before the caller reads the file, so that no buffered rows are missing.
        world.Get<engine::Trace>().Close();
        return skew;
    }
};

TEST_P(TrainScenario, Plays) {
    const Scenario& s = GetParam();
    const std::string path = TracePath(s.name);
    const float skew = Play(s, path);
    const auto rows = ReadTrace(path);
    std::map<std::string, std::vector<const TraceRow*>> byCart;
    std::vector<const TraceRow*> events;
    // Both lists point into rows, which must therefore stay alive and unchanged for the rest of
    // the test.
    for (const auto& r : rows) (r.event.empty() ? byCart[r.cart] : events).push_back(&r);
    // The lead's samples are needed below, where lead.back() would be undefined on an empty list.
    ASSERT_FALSE(byCart["Cart1"].empty());
    const auto& lead = byCart["Cart1"];
    auto count = [&](const char* name) {
        return std::count_if(events.begin(), events.end(), [&](const TraceRow* e) { return e->event == name; });
    };
    EXPECT_EQ(count("coupling break"), 0);
    EXPECT_LT(skew, 1.5f) << "a cart body turned away from its rails";

    switch (s.expect) {
        case Expect::Stands: {
            // From 2 s on, 20 s standing on the ramp.
            double lo = 1e9, hi = -1e9;
            for (const TraceRow* r : lead)
                if (r->t >= 2) lo = std::min(lo, r->distance), hi = std::max(hi, r->distance);
            EXPECT_LT(hi - lo, 0.01);
            break;
        }
        case Expect::TakesTheBend:
            for (auto& [name, list] : byCart) {
                double entry = 0, slowest = 1e9;
                for (const TraceRow* r : list) {
                    if (r->piece != "Bend") continue;
                    // Zero means the bend hasn't been reached yet, so the first moving sample in
                    // it sets the entry speed.
                    if (entry == 0) entry = r->speed;
                    slowest = std::min(slowest, r->speed);
                }
                // Also catches a cart that never got there: its entry is still 0, and the loss
                // check below would prove nothing.
                ASSERT_GT(entry, 7.5) << name << " reached the bend at speed";
                EXPECT_GT(slowest, (1 - s.maxLoss) * entry) << name;
            }
            break;
        case Expect::StopsAtThePlatform: {
            EXPECT_EQ(count("station arrival"), 1);
            auto arrival = std::find_if(events.begin(), events.end(), [](const TraceRow* e) { return e->event == "station arrival"; });
            ASSERT_NE(arrival, events.end());
            const TraceRow* at = nullptr;
            double fastest = 0, restDistance = -1;
            for (const TraceRow* r : lead) {
                fastest = std::max(fastest, r->speed);
                // Events and samples are separate rows, so the speed at arrival comes from the
                // lead's first sample at or after the event.
                if (!at && r->t >= (*arrival)->t) at = r;
                // Keeps the first standstill only, since the train leaves again after its wait. If
                // it never stands in the station, -1 remains and the distance check fails.
                if (r->piece == "Station" && std::fabs(r->speed) < 0.01 && restDistance < 0) restDistance = r->distance;
            }
            ASSERT_TRUE(at);
            EXPECT_LT(std::fabs(at->speed), 2.0) << "the stop sequence began at " << at->speed << " m/s";
            EXPECT_NEAR(restDistance, s.planned, 3.0) << "arrived at " << fastest << " m/s";
            EXPECT_EQ(count("station arrived"), 1);
            break;
        }
        case Expect::RestsAtTheEndStop: {
            const TraceRow* last = lead.back();
            EXPECT_NEAR(last->distance, s.planned, 0.6);
            double lo = 1e9;
            // For a run of 30 s this looks at the samples from 25 s on.
            for (const TraceRow* r : lead)
                if (r->t >= s.seconds - 5) lo = std::min(lo, r->distance);
            EXPECT_LT(last->distance - lo, 0.05) << "it moved in the last 5 s";
            break;
        }
        case Expect::Completes:
            EXPECT_EQ(count("park"), 1);
            EXPECT_EQ(count("level complete"), 1);
            break;
    }
    // Kept for a look when something failed.
    if (!HasFailure()) std::filesystem::remove(path);
}

// GoogleTest requires these names to be unique and made of letters, digits and underscores, so a
// scenario name can't hold spaces or dots.
INSTANTIATE_TEST_SUITE_P(Lines, TrainScenario, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The coupling gives way only above the limits on its fixed joint, and says so.
TEST_F(LevelFixture, ACouplingPulledAboveItsBreakForceBreaksAndIsReported) {
    std::string error;
    auto scene = LevelBuilder::Build(engine::Json::parse(R"({"level": 2, "line": [{"straight": 100}], "train": {"carts": 2}})"),
                                     "Coupling.json", &error);
    ASSERT_TRUE(scene) << error;
    world.scenes().RegisterSource("Coupling", [d = *scene](std::string*) { return d; });
    const std::string path = TracePath("coupling_break");
    ASSERT_TRUE(world.AddService<engine::Trace>().Open(path, &error)) << error;
    ASSERT_TRUE(world.scenes().LoadSceneNow("Coupling"));
    Run(0.5);
    engine::GameObject* bar = world.Find("joint");
    ASSERT_TRUE(bar);
    auto* hold = bar->GetComponent<engine::FixedJoint>();
    ASSERT_TRUE(hold);
    // Set by hand so that the test knows the limit: 15000 N stays below it, 400000 N is twenty
    // times as much, and the log line must quote this number.
    hold->breakForce = 20000;
    auto* lead = world.Find("Cart1")->GetComponent<engine::Rigidbody>();
    const engine::Vector3 ahead = world.Find("Cart1")->transform()->forward();

    // The train stands braked; a pull that the lead cart's brakes take leaves the coupling alone.
    for (int i = 0; i < 20; ++i) {
        // Added again on every frame, with the frame as long as the default fixed step, to keep
        // the pull up over the whole loop.
        lead->AddForce(ahead * 15000.0f);
        world.Frame(engine::Clock::kDefaultFixedDelta);
    }
    EXPECT_TRUE(bar->GetComponent<engine::FixedJoint>()) << "held below its limit";
    for (int i = 0; i < 10; ++i) {
        lead->AddForce(ahead * 400000.0f);
        world.Frame(engine::Clock::kDefaultFixedDelta);
    }
    // Looked up again through the bar because the joint is expected to be gone; hold must not be
    // used after the break.
    EXPECT_FALSE(bar->GetComponent<engine::FixedJoint>());
    EXPECT_TRUE(log->Contains("coupling broken (20000 N)"));
    world.Get<engine::Trace>().Close();
    const auto rows = ReadTrace(path);
    // The pull goes on for ten frames, but the break may be reported only once.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const TraceRow& r) { return r.event == "coupling break"; }), 1);
    std::filesystem::remove(path);
}

}  // namespace
