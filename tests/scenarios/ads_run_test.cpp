// The program's ad framework from the outside: the first scene opens the menu,
// a level started directly keeps the framework without leaving the level, and
// --ads chooses the networks.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

class AdsRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshTestFolder("tramline-ads-");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Prefs() const { return " --prefs " + (dir / "prefs.sqlite3").string(); }
    std::filesystem::path dir;
};

bool Has(const ProgramRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

}  // namespace

TEST_F(AdsRun, OfflineFirstStartGivesTheGiftOpensTheMenuOnceAndLaterStartsCount) {
    // The welcome gift waits for the player over the menu; the menu is opened
    // once, and the scheduler's timed opening does not load it again.
    const auto script = dir / "claim.txt";
    std::ofstream(script) << "0.5 tap WelcomeGiftClaim\n";
    ProgramRun first = Tramline("--headless --offline --seconds 9 --input " + script.string() + Prefs());
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(Has(first, "------Give welcome gift"));
    EXPECT_TRUE(Has(first, "No Internet Connection to get XML data"));
    EXPECT_TRUE(Has(first, "------ 500 coins added, wallet 500")) << first.output;
    const std::string menuLoaded = "---- scene loaded: Menu";
    std::size_t loads = 0;
    for (auto at = first.output.find(menuLoaded); at != std::string::npos; at = first.output.find(menuLoaded, at + 1))
        ++loads;
    EXPECT_EQ(loads, 1u) << first.output;

    ProgramRun second = Tramline("--headless --offline --seconds 1" + Prefs());
    EXPECT_FALSE(Has(second, "------Give welcome gift"));
    EXPECT_EQ(Tramline("prefs get SessionCount" + Prefs()).output, "2\n");
}

TEST_F(AdsRun, ALevelStartedDirectlyKeepsTheFrameworkAndStaysInTheLevel) {
    for (const char* ads : {"house", "scripted", "off"}) {
        SCOPED_TRACE(ads);
        ProgramRun run = Tramline(std::string("--headless --offline --level 1 --seconds 12 --ads ") + ads + Prefs());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, "----- RunActions pageType=InGame")) << run.output;
        EXPECT_FALSE(Has(run, "CallToOpenMenuScene"));
        EXPECT_FALSE(Has(run, "---- scene loaded: Menu"));
    }
}

TEST_F(AdsRun, UnknownNetworksAreRefused) {
    ProgramRun run = Tramline("--headless --ads loud --seconds 1" + Prefs());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Has(run, "--ads")) << run.output;
}
