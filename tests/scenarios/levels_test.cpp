// Whole levels played headless by the program itself.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::vector<int> LevelsThatExist() {
    std::vector<int> levels;
    for (int n = 1; n <= 15; ++n)
        if (LevelExists(n)) levels.push_back(n);
    return levels;
}

class Scenario : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshTestFolder("tramline-scenario-");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Prefs() const { return (dir / "prefs.sqlite3").string(); }
    std::filesystem::path dir;
};

}  // namespace

// The countdown a level description sets, in seconds.
double Countdown(int n) {
    std::ifstream in(std::string(TRAMLINE_SOURCE_DIR) + "/assets/levels/Level" + std::to_string(n) + ".json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\"countdown\"\\s*:\\s*\\{\\s*\"minutes\"\\s*:\\s*([0-9]+)\\s*,\\s*\"seconds\"\\s*:\\s*([0-9]+)")))
        return 180;
    return std::stod(m[1]) * 60 + std::stod(m[2]);
}

class EveryLevel : public Scenario, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, TheAutopilotCompletesItWithTimeToSpare) {
    const int n = GetParam();
    ProgramRun run = Tramline("--headless --level " + std::to_string(n) + " --autopilot --seed 1 --log-format timed --prefs " + Prefs());
    EXPECT_EQ(run.exitCode, 0) << "level " << n << ":\n" << run.output;
    EXPECT_NE(run.output.find("info: levelcomplete"), std::string::npos) << run.output;
    // Parked with a tenth of the countdown to spare, counting from the program's start
    // (the countdown itself starts later, after the opening).
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex("t=([0-9.]+) f=[0-9]+ info: parked"))) << run.output;
    EXPECT_LE(std::stod(m[1]), 0.9 * Countdown(n)) << "level " << n;
    ProgramRun unlocked = Tramline("prefs get unlockedLevels --prefs " + Prefs());
    EXPECT_EQ(unlocked.output, std::to_string(n + 1) + "\n") << "the unlock rule ran";
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::ValuesIn(LevelsThatExist()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// A player's way onto each level's forbidden branch, in unscaled seconds: the
// levels whose junction starts on it need only the throttle; on the others the
// script answers the help pop-ups as they come and asks for the spur.
std::string WrongBranchScript(int level) {
    const std::string drive = "8.5 slider Verticle Slider 10\n";
    switch (level) {
    case 11:  // the AI help (19 s), a wait for the AI tram, the switch help (41 s), then the spur
        return drive + "19.5 tap AiPopUpClose\n21.4 slider Verticle Slider 0\n29.3 slider Verticle Slider 10\n"
                       "41.2 key right\n41.7 key right\n42.2 key right\n42.6 tap SwitchLeft\n43.0 tap SwitchLeft\n";
    case 14:
        return drive + "18.4 tap AiPopUpClose\n20.2 slider Verticle Slider 0\n28.1 slider Verticle Slider 10\n";
    case 15:
        return drive + "15.5 tap AiPopUpClose\n17.3 slider Verticle Slider 0\n25.2 slider Verticle Slider 10\n";
    default:
        return drive;
    }
}

// Each way onto the forbidden branch: the autopilot told to take it, and a player's script.
class WrongBranchRuns : public Scenario, public ::testing::WithParamInterface<int> {
protected:
    struct Run {
        const char* how;
        ProgramRun run;
        std::string trace;
    };
    std::vector<Run> BothRuns() {
        const int n = GetParam();
        const std::string script = (dir / "wrong-branch.txt").string();
        std::ofstream(script) << WrongBranchScript(n);
        const struct {
            const char* how;
            std::string args;
        } ways[] = {{"autopilot", "--autopilot --wrong-branch"}, {"input script", "--input " + script + " --seconds 150"}};
        std::vector<Run> runs;
        for (const auto& w : ways) {
            std::filesystem::remove(Prefs());
            const std::string trace = (dir / "trace.csv").string();
            ProgramRun run = Tramline("--headless --level " + std::to_string(n) + " --seed 1 --log-format timed --trace " + trace +
                                     " --prefs " + Prefs() + " " + w.args);
            std::ifstream in(trace);
            std::stringstream rows;
            rows << in.rdbuf();
            runs.push_back({w.how, std::move(run), rows.str()});
        }
        return runs;
    }
};

// Levels with a forbidden branch: taking it at every junction fails the level by crossing.
class WrongBranch : public WrongBranchRuns {};

TEST_P(WrongBranch, FailsTheLevelByCrossing) {
    for (const Run& r : BothRuns()) {
        SCOPED_TRACE(r.how);
        EXPECT_NE(r.run.output.find("info: trackCrossedTrigger triggerd"), std::string::npos) << "level " << GetParam() << ":\n" << r.run.output;
        EXPECT_NE(r.run.output.find("info: level failed: track crossed"), std::string::npos) << r.run.output;
        EXPECT_EQ(r.run.output.find("parked"), std::string::npos) << r.run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WrongBranch, ::testing::Values(7, 9, 12, 14),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// Levels whose forbidden spur ends in a crash: the train is wrecked and frozen
// there, and the level's own data ends it as failed three seconds later.
class WrongBranchCrash : public WrongBranchRuns {};

TEST_P(WrongBranchCrash, WrecksTheTrainAndTheLevelFails) {
    for (const Run& r : BothRuns()) {
        SCOPED_TRACE(r.how);
        const std::string& csv = r.trace;
        EXPECT_NE(csv.find(",crash,levelFailedTrigger"), std::string::npos) << "level " << GetParam() << ":\n" << r.run.output;
        EXPECT_NE(r.run.output.find("info: +++failed"), std::string::npos) << r.run.output;
        EXPECT_EQ(r.run.output.find("trackCrossedTrigger"), std::string::npos) << "the wreck stops the train before any crossing";
        EXPECT_EQ(r.run.output.find("parked"), std::string::npos) << r.run.output;
        // The wreck stands as it froze: no coupling tears before the end.
        EXPECT_EQ(csv.find("coupling break"), std::string::npos) << r.run.output;
        std::smatch crash, failed;
        ASSERT_TRUE(std::regex_search(csv, crash, std::regex("\\n([0-9.]+),[0-9]+,,,,,,,crash,"))) << csv;
        ASSERT_TRUE(std::regex_search(csv, failed, std::regex("\\n([0-9.]+),[0-9]+,,,,,,,level failed,crash"))) << csv;
        EXPECT_NEAR(std::stod(failed[1]) - std::stod(crash[1]), 3.0, 0.05) << "the spur's failAfter ends the level";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WrongBranchCrash, ::testing::Values(11, 15),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

TEST(LevelFiles, FifteenLevelsExist) { EXPECT_EQ(LevelsThatExist().size(), 15u); }

TEST_F(Scenario, FirstLevelFailsWhenTheThrottleIsNeverTouched) {
    ProgramRun run = Tramline("--headless --level 1 --seconds 200 --seed 1 --log-format timed --prefs " + Prefs());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("info: +++failed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("info: Time Up"), std::string::npos);
    EXPECT_EQ(run.output.find("parked"), std::string::npos) << "the tram never left the depot";
    EXPECT_EQ(run.output.find("levelcomplete"), std::string::npos);
}

TEST_F(Scenario, TheSameSeedRepeatsTheRunToTheFrame) {
    // Offline: the remote configuration would arrive on the network's time, not the game's.
    std::string args = "--headless --level 1 --autopilot --seed 3 --offline --log-format timed --prefs " + Prefs();
    ProgramRun a = Tramline(args);
    std::filesystem::remove(Prefs());
    ProgramRun b = Tramline(args);
    EXPECT_NE(a.output.find("levelcomplete"), std::string::npos) << a.output;
    EXPECT_EQ(a.output, b.output);
}

// The trace's rows as (cart or event, piece or detail).
std::vector<std::pair<std::string, std::string>> TraceEntries(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::pair<std::string, std::string>> out;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
        f.resize(10);
        out.emplace_back(f[8].empty() ? f[2] : "event:" + f[8], f[8].empty() ? f[3] : f[9]);
    }
    return out;
}

TEST_F(Scenario, TheLiftSceneCarriesItsTwoCartsUpHeadless) {
    const auto trace = dir / "lift.csv";
    ProgramRun run = Tramline("--headless --scene LiftDemo --seconds 45 --seed 1 --log-format timed --trace " +
                             trace.string() + " --prefs " + Prefs());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Two full trips: a cart rolls on at the bottom, rides up, leaves at the top.
    std::vector<std::string> expected;
    for (int trip = 0; trip < 2; ++trip)
        for (const char* line : {"Travelling to (0.00, 0.00, 16.00)", "Tracks aligned", "Waiting for cart",
                                 "Cart arrived, waiting for centering", "Cart in place", "Travelling to (0.00, 5.00, 22.00)",
                                 "Tracks aligned", "Waiting for cart to leave", "Cart is gone"})
            expected.push_back(line);
    // Only the lift's own lines: the first scene's services log beside them.
    const std::set<std::string> liftLines(expected.begin(), expected.end());
    std::vector<std::string> seen;
    std::regex info("info: (.*)");
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), info), end; it != end; ++it)
        if (liftLines.count((*it)[1])) seen.push_back((*it)[1]);
    ASSERT_GE(seen.size(), expected.size()) << run.output;
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + static_cast<long>(expected.size())), expected)
        << run.output;
    // The trace: each cart rides the lifted piece, and both end on the upper line; the
    // staged cart moves only once released.
    std::map<std::string, std::vector<std::string>> pieces;
    bool released = false, secondMovedEarly = false;
    for (auto& [who, what] : TraceEntries(trace)) {
        if (who == "event:carts released") released = true;
        if (who.rfind("event:", 0) == 0) continue;
        auto& list = pieces[who];
        if (list.empty() || list.back() != what) list.push_back(what);
        if (who == "Cart2" && !released && list.size() > 1) secondMovedEarly = true;
    }
    for (const char* cart : {"Cart1", "Cart2"}) {
        // A cart braked to a stop where the feed-in begins may rock back onto the approach once.
        const std::vector<std::string>& p = pieces[cart];
        ASSERT_GE(p.size(), 5u) << cart;
        EXPECT_EQ(p.front(), "Approach") << cart;
        EXPECT_EQ(std::vector<std::string>(p.end() - 4, p.end()),
                  (std::vector<std::string>{"FeedIn", "Lifted", "FeedOut", "Upper"}))
            << cart;
        EXPECT_EQ(std::count(p.begin(), p.end(), "Lifted"), 1) << cart;
    }
    EXPECT_TRUE(released);
    EXPECT_FALSE(secondMovedEarly);
}

TEST_F(Scenario, PassengersBoardAndAlightInTheFirstLevel) {
    const auto trace = dir / "level1.csv";
    ProgramRun run = Tramline("--headless --level 1 --autopilot --seed 1 --trace " + trace.string() + " --prefs " + Prefs());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> events;
    for (auto& [who, what] : TraceEntries(trace))
        if (who.rfind("event:passenger", 0) == 0 || who == "event:station arrival" || who == "event:level complete")
            events.push_back(who.substr(6) + " " + what);
    auto at = [&](const std::string& e) {
        return std::find(events.begin(), events.end(), e) - events.begin();
    };
    const long station = at("station arrival station1");
    ASSERT_LT(station, static_cast<long>(events.size())) << "the train reached the station";
    // Before the station only the first platform's passengers board (the riders sit from the start).
    for (const char* name : {"FirstBoarding0", "FirstBoarding1"}) {
        EXPECT_LT(at(std::string("passenger boarded ") + name), station) << name;
        EXPECT_LT(at(std::string("passenger seated ") + name), station) << name;
    }
    for (const char* name : {"Alighting0", "Alighting1"}) {
        EXPECT_GT(at(std::string("passenger alighting ") + name), station) << name;
        EXPECT_LT(at(std::string("passenger gone ") + name), at("level complete ")) << name;
    }
    for (const char* name : {"Boarding0", "Boarding1", "Boarding2"}) {
        EXPECT_GT(at(std::string("passenger boarded ") + name), station) << name;
        EXPECT_LT(at(std::string("passenger seated ") + name), at("level complete ")) << name;
    }
}

TEST_F(Scenario, SecondLevelTheAutopilotThrowsTheJunctionOffTheForbiddenBranchAndAnswersItsHelp) {
    ProgramRun run = Tramline("--headless --level 2 --autopilot --seed 1 --log-format timed --prefs " + Prefs());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("autopilot: junction 1 to position 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("taking right"), std::string::npos) << "the switch help answered with the stick";
    EXPECT_NE(run.output.find("autopilot: tap TurningPopUpClose"), std::string::npos);
    EXPECT_NE(run.output.find("station 1 "), std::string::npos);
    EXPECT_EQ(run.output.find("trackCrossedTrigger"), std::string::npos);
    EXPECT_NE(run.output.find("info: levelcomplete"), std::string::npos);
}

// Two stations: the train stops at both, the controls come back after each,
// and the level is parked afterwards.
TEST_F(Scenario, SixthLevelStopsAtBothStationsBeforeParking) {
    ProgramRun run = Tramline("--headless --level 6 --autopilot --seed 1 --log-format timed --prefs " + Prefs());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<double> stops;
    const std::regex stop("t=([0-9.]+) f=[0-9]+ info: station 1 ");
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), stop); it != std::sregex_iterator(); ++it)
        stops.push_back(std::stod((*it)[1]));
    ASSERT_EQ(stops.size(), 2u) << run.output;
    EXPECT_GT(stops[1] - stops[0], 6.0) << "the second stop comes after the first one has ended";
    std::smatch parked;
    ASSERT_TRUE(std::regex_search(run.output, parked, std::regex("t=([0-9.]+) f=[0-9]+ info: parked"))) << run.output;
    EXPECT_GT(std::stod(parked[1]), stops[1]);
    EXPECT_NE(run.output.find("info: levelcomplete"), std::string::npos);
}

// Each stop of the two-stop level lets its own riders off and its own waiting
// passengers in while the train stands there; nobody changes at the other stop.
TEST_F(Scenario, SixthLevelChangesPassengersAtEachStopWhileTheTrainStandsThere) {
    const auto trace = dir / "level6.csv";
    ProgramRun run = Tramline("--headless --level 6 --autopilot --seed 1 --offline --trace " + trace.string() + " --prefs " + Prefs());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(trace);
    std::string line;
    std::getline(in, line);
    struct Event {
        double t;
        std::string name, detail;
    };
    std::vector<Event> events;
    std::vector<std::pair<double, double>> leadSpeed;  // (t, speed) of Cart1
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
        f.resize(10);
        if (!f[8].empty()) events.push_back({std::stod(f[0]), f[8], f[9]});
        else if (f[2] == "Cart1") leadSpeed.emplace_back(std::stod(f[0]), std::fabs(std::stod(f[5])));
    }
    auto when = [&](const std::string& name, const std::string& detail) {
        for (const Event& e : events)
            if (e.name == name && e.detail == detail) return e.t;
        return -1.0;
    };
    const double complete = when("level complete", "");
    ASSERT_GT(complete, 0) << run.output;
    const struct {
        int stop;
        std::vector<std::string> alighting, boarding;
    } stops[] = {{1, {"Alighting0", "Alighting1"}, {"Boarding0", "Boarding1", "Boarding2"}},
                 {2, {"Alighting2", "Alighting3"}, {"Boarding1_0", "Boarding1_1"}}};
    double before = 0;
    for (size_t k = 0; k < 2; ++k) {
        const auto& s = stops[k];
        const std::string tag = " stop " + std::to_string(s.stop);
        const double arrival = when("station arrival", "station1" + tag);
        ASSERT_GT(arrival, before) << "stop " << s.stop;
        // The train comes to rest at the platform, then leaves it.
        double departure = -1;
        bool standing = false;
        for (auto& [t, v] : leadSpeed) {
            if (t < arrival) continue;
            standing = standing || v < 0.05;
            if (standing && v > 0.5) {
                departure = t;
                break;
            }
        }
        ASSERT_GT(departure, arrival) << "stop " << s.stop;
        const double next = k + 1 < 2 ? when("station arrival", "station1 stop " + std::to_string(s.stop + 1)) : complete;
        for (const std::string& who : s.alighting) {
            const double off = when("passenger alighting", who + tag), gone = when("passenger gone", who + tag);
            EXPECT_GE(off, arrival) << who;
            EXPECT_LT(off, departure) << who;
            EXPECT_GT(gone, off) << who;
            EXPECT_LT(gone, next) << who;
        }
        for (const std::string& who : s.boarding) {
            const double in = when("passenger boarded", who + tag), seated = when("passenger seated", who + tag);
            EXPECT_GE(in, arrival) << who;
            EXPECT_GT(seated, in) << who;
            EXPECT_LT(seated, departure) << who << " seated before the train leaves";
        }
        // Every row that names this stop belongs to one of its passengers.
        size_t rows = 0;
        for (const Event& e : events)
            if (e.name.rfind("passenger", 0) == 0 && e.detail.size() > tag.size() &&
                e.detail.compare(e.detail.size() - tag.size(), tag.size(), tag) == 0)
                ++rows;
        EXPECT_EQ(rows, 3 * s.alighting.size() + 2 * s.boarding.size()) << "stop " << s.stop;  // the riders were seated at the start
        before = departure;
    }
}

TEST_F(Scenario, SecondLevelFailsByCrossingWhenTheWrongBranchIsTaken) {
    const std::string script = (dir / "wrong-branch.txt").string();
    {
        std::ofstream out(script);
        // The switch help comes at about 21 s and holds time until the stick is
        // pushed right (which also asks for the right branch): pushes over two
        // seconds answer it, then the left button asks for the forbidden spur
        // before the train passes "cannotSwitch" at about 26 s.
        out << "8.5 slider Verticle Slider 10\n"
               "20.5 key right\n21 key right\n21.5 key right\n22 key right\n22.5 key right\n"
               "24 tap SwitchLeft\n24.5 tap SwitchLeft\n";
    }
    const struct {
        const char* how;
        std::string args;
    } runs[] = {{"input script", "--input " + script + " --seconds 60"}, {"autopilot", "--autopilot --wrong-branch"}};
    for (auto& r : runs) {
        ProgramRun run = Tramline("--headless --level 2 --seed 1 --log-format timed --prefs " + Prefs() + " " + r.args);
        std::smatch crossed, failed;
        ASSERT_TRUE(std::regex_search(run.output, crossed, std::regex("t=([0-9.]+) f=[0-9]+ info: trackCrossedTrigger triggerd")))
            << r.how << ":\n" << run.output;
        ASSERT_TRUE(std::regex_search(run.output, failed, std::regex("t=([0-9.]+) f=[0-9]+ info: \\+\\+\\+failed"))) << run.output;
        EXPECT_NEAR(std::stod(failed[1]) - std::stod(crossed[1]), 1.0, 0.02) << r.how << ": failed one second after crossing";
        EXPECT_EQ(run.output.find("parked"), std::string::npos) << r.how;
        EXPECT_EQ(run.output.find("Time Up"), std::string::npos) << r.how;
    }
}

namespace {

// The game time of the first timed log line containing `text`, or -1.
double TimeOf(const std::string& output, const std::string& text) {
    std::smatch m;
    std::regex line("t=([0-9.]+) f=[0-9]+ [a-z]+: " + std::regex_replace(text, std::regex(R"([.+()\[\]])"), R"(\$&)"));
    return std::regex_search(output, m, line) ? std::stod(m[1]) : -1;
}

}  // namespace

TEST_F(Scenario, AnAiTramCrossingStopsATrainAtFullThrottle) {
    // Full throttle from the start and again after the station; the AI help
    // (about 48 s) is closed without braking.
    std::ofstream(dir / "full.txt") << "8.5 slider Verticle Slider 100\n31 slider Verticle Slider 100\n49 tap AiPopUpClose\n";
    const std::string trace = (dir / "trace.csv").string();
    ProgramRun run = Tramline("--headless --level 3 --seconds 120 --seed 1 --log-format timed --input " +
                             (dir / "full.txt").string() + " --trace " + trace + " --prefs " + Prefs());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const double revealed = TimeOf(run.output, "ai tram AiTram1 on its way");
    const double hit = TimeOf(run.output, "other name cartTrigger");
    const double failed = TimeOf(run.output, "level failed: ai tram reached the train");
    ASSERT_GT(revealed, 0) << run.output;
    ASSERT_GT(hit, revealed) << run.output;
    EXPECT_NEAR(failed, hit + 2.0, 0.05) << run.output;
    EXPECT_EQ(run.output.find("parked"), std::string::npos);
    std::ifstream in(trace);
    std::stringstream rows;
    rows << in.rdbuf();
    EXPECT_NE(rows.str().find(",ai tram contact,cartTrigger"), std::string::npos);
    EXPECT_NE(rows.str().find(",level failed,ai tram reached the train"), std::string::npos);
}

TEST_F(Scenario, HarshBrakingOnWeakCouplingsFailsThreeSecondsLater) {
    std::ofstream(dir / "harsh.txt") << "8.5 slider Verticle Slider 100\n31 slider Verticle Slider 100\n48 slider Verticle Slider 0\n";
    ProgramRun run = Tramline("--headless --level 4 --seconds 80 --seed 1 --log-format timed --input " +
                             (dir / "harsh.txt").string() + " --prefs " + Prefs());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const double broken = TimeOf(run.output, "coupling broken");
    ASSERT_GE(broken, 48.0) << "only the harsh braking breaks it\n" << run.output;
    EXPECT_LT(broken, 49.0) << run.output;
    EXPECT_NEAR(TimeOf(run.output, "level failed: coupling broken"), broken + 3.0, 0.05) << run.output;
    EXPECT_EQ(run.output.find("parked"), std::string::npos);
}

// The AI-tram and weak-coupling levels, each failed the way it warns of: the
// help closed without braking lets the AI tram hit the train; braking hard on
// the weakened stretch breaks a coupling. A player who brakes before that
// stretch keeps the train whole.
TEST_F(Scenario, AiTramAndWeakCouplingLevelsFailTheWayTheyWarn) {
    const struct {
        int level;
        const char* script;
        const char* first;  // the log line of the fault
        const char* cause;  // the level-failed cause
        double delay;       // from the fault to the failure
    } cases[] = {
        {8, "8.5 slider Verticle Slider 100\n32 slider Verticle Slider 100\n80 tap AiPopUpClose\n", "other name cartTrigger",
         "level failed: ai tram reached the train", 2.0},
        {13, "8.5 slider Verticle Slider 100\n32 slider Verticle Slider 100\n80 tap AiPopUpClose\n", "other name cartTrigger",
         "level failed: ai tram reached the train", 2.0},
        {11, "8.5 slider Verticle Slider 100\n80 tap AiPopUpClose\n", "other name cartTrigger", "level failed: ai tram reached the train", 2.0},
        {14, "8.5 slider Verticle Slider 100\n80 tap AiPopUpClose\n", "other name cartTrigger", "level failed: ai tram reached the train", 2.0},
        {15, "8.5 slider Verticle Slider 100\n80 tap AiPopUpClose\n", "other name cartTrigger", "level failed: ai tram reached the train", 2.0},
        {10, "8.5 slider Verticle Slider 100\n32 slider Verticle Slider 100\n48 slider Verticle Slider 0\n", "coupling broken (7100 N)",
         "level failed: coupling broken", 3.0},
        {13, "8.5 slider Verticle Slider 100\n32 slider Verticle Slider 100\n48 slider Verticle Slider 0\n", "coupling broken (7100 N)",
         "level failed: coupling broken", 3.0},
        {10, "8.5 slider Verticle Slider 100\n32 slider Verticle Slider 100\n44 slider Verticle Slider 0\n", nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(Prefs());
        const std::string script = (dir / "script.txt").string();
        std::ofstream(script) << c.script;
        ProgramRun run = Tramline("--headless --level " + std::to_string(c.level) + " --seconds 100 --seed 1 --log-format timed --input " +
                                 script + " --prefs " + Prefs());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("parked"), std::string::npos) << "level " << c.level;
        if (!c.first) {
            EXPECT_EQ(run.output.find("coupling broken"), std::string::npos) << "braking before the weak stretch\n" << run.output;
            EXPECT_EQ(run.output.find("+++failed"), std::string::npos) << run.output;
            continue;
        }
        const double fault = TimeOf(run.output, c.first);
        ASSERT_GT(fault, 0) << "level " << c.level << ":\n" << run.output;
        EXPECT_NEAR(TimeOf(run.output, c.cause), fault + c.delay, 0.05) << "level " << c.level << ":\n" << run.output;
    }
}

// The designer's loop from the command line: a level refused at start keeps
// the program running over an empty scene, saying why, instead of ending it.
TEST_F(Scenario, AWatchedLevelRefusedAtStartKeepsTheProgramWaiting) {
    std::filesystem::copy(std::string(TRAMLINE_SOURCE_DIR) + "/assets", dir / "assets", std::filesystem::copy_options::recursive);
    std::ofstream(dir / "assets" / "levels" / "Level2.json") << R"({"level": 2, "line": [{"straight": 40}], "train": {"carts": 0}})";
    const std::string args = "--headless --level 2 --seconds 2 --ads off --offline --assets " + (dir / "assets").string() + " --prefs " + Prefs();
    ProgramRun watched = Tramline(args + " --watch");
    EXPECT_EQ(watched.exitCode, 0) << watched.output;
    EXPECT_NE(watched.output.find("warning: watch: " + (dir / "assets" / "levels" / "Level2.json").string() +
                                  " refused, waiting for it to be mended:"),
              std::string::npos)
        << watched.output;
    EXPECT_NE(watched.output.find("Level2.json: train.carts: must be between 1 and 6"), std::string::npos) << watched.output;
    ProgramRun plain = Tramline(args);
    EXPECT_EQ(plain.exitCode, 2) << "without --watch a refused level ends the run:\n" << plain.output;
}
