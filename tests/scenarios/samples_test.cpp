// The framework's sample pages played through the real program in the order
// a game calls the scheduler: menu, level selection, garage, a level completed
// and one failed, and their result pages.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Gives the rest of the line after each mark, in the order printed, so "----- RunActions
// pageType=LC" yields "LC". If the last report has no newline, end is npos and the length becomes
// huge, which substr cuts at the end of the output.
std::vector<std::string> PageReports(const std::string& output) {
    std::vector<std::string> pages;
    const std::string mark = "----- RunActions pageType=";
    for (auto at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1)) {
        auto end = output.find('\n', at);
        pages.push_back(output.substr(at + mark.size(), end - at - mark.size()));
    }
    return pages;
}

bool Has(const ProgramRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

}  // namespace

TEST(SamplePages, TheSampleFlowReportsEveryPageInOrderAndKeepsItsOwnCoins) {
    // The folder has the same name on each run, so what an interrupted run left is removed first;
    // old preferences would change the coins counted below.
    const auto dir = std::filesystem::temp_directory_path() / "tramline-samples-flow";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string prefs = " --prefs " + (dir / "prefs.sqlite3").string();
    ASSERT_EQ(Tramline("prefs set IsGotWelcomeGift true" + prefs).exitCode, 0);
    const auto script = dir / "flow.txt";
    // Each line is a time in seconds and an action. The stream is a temporary, so the file is
    // flushed and closed at the end of this statement, before the program reads it.
    std::ofstream(script) << "1 tap SampleWatchVideo\n"
                             "4.5 tap CoinsAddedClose\n"
                             "5 tap SamplePlay\n"
                             "6 tap SampleLevel2\n"
                             "7 tap SampleTram\n"
                             "8 tap SampleComplete\n"     // too early: the buttons wait 3 s
                             "11 tap SampleComplete\n"
                             "13 tap SampleLCClose\n"
                             "14 tap SamplePlay\n"
                             "15 tap SampleLevel3\n"
                             "16 tap SampleTram\n"
                             "20 tap SampleFail\n"
                             "21 tap SamplePreLFClose\n"
                             "22 tap SampleLFClose\n"
                             "23 key back\n";
    // The 24 seconds leave one second after the back key at 23 for the exit view to show.
    ProgramRun run = Tramline("--headless --offline --ads scripted --scene MenuSample --seconds 24 --input " +
                              script.string() + prefs);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The whole list is compared, so a missing, repeated or swapped page fails the test. Both
    // result pages lead back to Menu, and a failed level passes through PreLF before LF.
    EXPECT_EQ(PageReports(run.output),
              (std::vector<std::string>{"Menu", "LvlSelection", "Upgrade", "InGame", "LC", "Menu", "LvlSelection",
                                        "Upgrade", "InGame", "PreLF", "LF", "Menu"}))
        << run.output;
    EXPECT_TRUE(Has(run, "------ Menu Watched video successfully"));
    EXPECT_TRUE(Has(run, "--------------- CheckUnlockAchievement 1111 lvlno=2"));
    EXPECT_TRUE(Has(run, " Signed in!"));
    EXPECT_TRUE(Has(run, "Score submitted to LB True"));
    EXPECT_TRUE(Has(run, "web view: showing")) << "the back key offers the exit view";
    EXPECT_EQ(Tramline("prefs get MyCoins" + prefs).output, "1100\n");
    // Exit code 1 is the answer for a key with no stored value, so the sample's coins went to
    // MyCoins alone.
    EXPECT_EQ(Tramline("prefs get totalmoney" + prefs).exitCode, 1) << "the game's wallet is untouched";
    std::filesystem::remove_all(dir);
}
