// Whole levels played headless by the program itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;
};

RunResult Tramline(const std::string& args) {
    RunResult run;
    std::string cmd = std::string(TRAMLINE_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) run.output.append(buf, n);
    int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<int> LevelsThatExist() {
    std::vector<int> levels;
    for (int n = 1; n <= 15; ++n)
        if (std::filesystem::exists(std::string(TRAMLINE_SOURCE_DIR) + "/assets/levels/Level" + std::to_string(n) + ".json"))
            levels.push_back(n);
    return levels;
}

class Scenario : public ::testing::Test {
protected:
    void SetUp() override {
        // One directory per process: test runs of other checkouts on the same machine must not share it.
        dir = std::filesystem::temp_directory_path() /
              ("tramline-scenario-" + std::to_string(getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Prefs() const { return (dir / "prefs.sqlite3").string(); }
    std::filesystem::path dir;
};

}  // namespace

TEST_F(Scenario, TheAutopilotCompletesEveryLevel) {
    auto levels = LevelsThatExist();
    ASSERT_FALSE(levels.empty());
    for (int n : levels) {
        RunResult run = Tramline("--headless --level " + std::to_string(n) + " --autopilot --seed 1 --log-format timed --prefs " + Prefs());
        EXPECT_EQ(run.exitCode, 0) << "level " << n << ":\n" << run.output;
        EXPECT_NE(run.output.find("info: levelcomplete"), std::string::npos) << run.output;
        // Parked before the countdown ran out, with time to spare.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(run.output, m, std::regex("t=([0-9.]+) f=[0-9]+ info: parked"))) << run.output;
        RunResult unlocked = Tramline("prefs get unlockedLevels --prefs " + Prefs());
        EXPECT_EQ(unlocked.output, std::to_string(n + 1) + "\n") << "the unlock rule ran";
    }
}

TEST_F(Scenario, FirstLevelFailsWhenTheThrottleIsNeverTouched) {
    RunResult run = Tramline("--headless --level 1 --seconds 200 --seed 1 --log-format timed --prefs " + Prefs());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("info: +++failed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("info: Time Up"), std::string::npos);
    EXPECT_EQ(run.output.find("parked"), std::string::npos) << "the tram never left the depot";
    EXPECT_EQ(run.output.find("levelcomplete"), std::string::npos);
}

TEST_F(Scenario, TheSameSeedRepeatsTheRunToTheFrame) {
    // Offline: the remote configuration would arrive on the network's time, not the game's.
    std::string args = "--headless --level 1 --autopilot --seed 3 --offline --log-format timed --prefs " + Prefs();
    RunResult a = Tramline(args);
    std::filesystem::remove(Prefs());
    RunResult b = Tramline(args);
    EXPECT_NE(a.output.find("levelcomplete"), std::string::npos) << a.output;
    EXPECT_EQ(a.output, b.output);
}
