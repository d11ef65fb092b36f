// The game played from its first scene through the menu, headless, by the program itself.

#include "engine/serialize.h"
#include "tram/TramCatalog.h"

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class MenuFlow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshTestFolder("tramline-menu-");
        std::string error;
        auto doc = engine::ParseJsonFile(std::string(TRAMLINE_SOURCE_DIR) + "/assets/menu/Menu.json", &error);
        ASSERT_TRUE(doc) << error;
        menuData = *doc;
        // These runs count the menu's own payments: the first start's welcome
        // gift (tested with its page) is taken as claimed already.
        ASSERT_EQ(Tramline("prefs set IsGotWelcomeGift true" + Prefs()).exitCode, 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Prefs() const { return " --prefs " + (dir / "prefs.sqlite3").string(); }
    std::string Get(const std::string& key) {
        std::string out = Tramline("prefs get " + key + Prefs()).output;
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    int Reward(int level) const { return menuData["levelScores"][static_cast<size_t>(level - 1)].get<int>(); }
    // The menu data's own price, else the tram catalogue's, as the garage takes it.
    int Price(int tram) const {
        if (menuData.contains("trams")) return menuData["trams"][static_cast<size_t>(tram)]["cost"].get<int>();
        return Halvorn::Track::TramCatalog().at(static_cast<size_t>(tram)).price;
    }

    std::filesystem::path dir;
    engine::Json menuData;
};

}  // namespace

// Two levels from the menu (the second level when the game has it, else the
// first again), a tram bought with the coins they paid, and the first level
// driven with that tram.
TEST_F(MenuFlow, TwoLevelsFromTheMenuThenATramBoughtAndDriven) {
    const int second = LevelExists(2) ? 2 : 1;
    const std::string trace = (dir / "trace.csv").string();
    ProgramRun levels =
        Tramline("--headless --autopilot --levels 2 --seed 1 --log-format timed --trace " + trace + Prefs());
    ASSERT_EQ(levels.exitCode, 0) << levels.output;
    // The ad scheduler opens the menu 8 s after the start when no menu advertisement arrives.
    EXPECT_NE(levels.output.find("-------- CallToOpenMenuScene IsFromXml=False"), std::string::npos);
    EXPECT_NE(levels.output.find("autopilot: level 1 completed"), std::string::npos) << levels.output;
    EXPECT_NE(levels.output.find("autopilot: level " + std::to_string(second) + " completed"), std::string::npos)
        << levels.output;
    const int earned = Reward(1) + Reward(second);
    EXPECT_EQ(Get("totalmoney"), std::to_string(earned));
    EXPECT_EQ(Get("totalScore"), std::to_string(earned));
    EXPECT_EQ(Get("unlockedLevels"), std::to_string(second + 1));
    ASSERT_GE(earned, Price(1)) << "level data: the first levels must pay for the second tram";
    std::ifstream in(trace);
    std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(csv.find(",level complete,"), std::string::npos);
    EXPECT_NE(csv.find(",outcome,completed level 1 time left "), std::string::npos);
    EXPECT_NE(
        csv.find(",reward,level 1 coins " + std::to_string(Reward(1)) + " totalmoney " + std::to_string(Reward(1))),
        std::string::npos)
        << "the level-complete page's payment is in the trace";

    std::ofstream(dir / "buy.txt") << "9.5 tap playButton\n11 tap nextTramBtn\n11.5 tap buyBtn\n"
                                      "12 tap buyWithCoinsBtn\n12.5 tap continueBtn\n";
    ProgramRun buy = Tramline("--headless --offline --seconds 14 --input " + (dir / "buy.txt").string() + Prefs());
    ASSERT_EQ(buy.exitCode, 0) << buy.output;
    EXPECT_NE(buy.output.find("buy this tram"), std::string::npos) << buy.output;
    EXPECT_EQ(Get("totalmoney"), std::to_string(earned - Price(1)));
    EXPECT_EQ(Get("tramUnlocked1"), "unlocked");
    EXPECT_EQ(Get("currentTram"), "1");

    ProgramRun drive = Tramline("--headless --autopilot --level 1 --seed 1" + Prefs());
    EXPECT_EQ(drive.exitCode, 0) << drive.output;
    EXPECT_NE(drive.output.find("autopilot: driving Level1 with tram 1"), std::string::npos) << drive.output;
    EXPECT_NE(drive.output.find("levelcomplete"), std::string::npos);
}

TEST_F(MenuFlow, AFailedLevelEndsTheMenuAutopilotWithExitOne) {
    // A countdown too short for anyone: the first level fails by time.
    std::string assets = (dir / "assets").string();
    std::filesystem::copy(std::string(TRAMLINE_SOURCE_DIR) + "/assets", assets,
                          std::filesystem::copy_options::recursive);
    std::string level = assets + "/levels/Level1.json";
    std::string error;
    auto doc = engine::ParseJsonFile(level, &error);
    ASSERT_TRUE(doc) << error;
    (*doc)["countdown"] = engine::Json{{"minutes", 0}, {"seconds", 12}};
    std::ofstream(level) << doc->dump(2);
    ProgramRun run = Tramline("--headless --autopilot --levels 1 --seed 1 --assets " + assets + Prefs());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("autopilot: level 1 failed (time up)"), std::string::npos) << run.output;
    EXPECT_NE(Get("totalmoney").find("no preference"), std::string::npos) << "nothing paid";
}

TEST_F(MenuFlow, ALevelEnteredByItsSceneNameUnlocksTheNext) {
    ProgramRun run = Tramline("--headless --scene Level1 --autopilot --seed 1" + Prefs());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Get("unlockedLevels"), "2");
}
