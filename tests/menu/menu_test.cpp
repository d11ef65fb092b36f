/*
 * Checks how the menu picks its first page, routes presses and settles the result of a level. What
 * happened before the menu reaches it through the statics of MainMenu and GameManager and through
 * the preferences, so tests set these before LoadMenu and then read pages, labels, sounds and
 * stored values. Presses come as taps through the UI, as names given straight to CanvasEvents or
 * as Escape keys fed to the input. A page change locks clicks for a second, so tests settle before
 * tapping unless the lock is what they test.
 */
#include "MenuFixture.h"

#include "engine/device.h"
#include "engine/input.h"
#include "level/LevelComplete.h"
#include "menu/CanvasEvents.h"
#include "menu/ExitPopUp.h"
#include "menu/PrefKeys.h"

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
using engine::Preferences;

TEST_F(MenuFixture, FirstPageFollowsTheResultFlagsAndClearsThem) {
    const struct {
        bool complete, failed;
        // The music is an index into allSounds: 0 for the menu, 1 for a completed level, 2 for a
        // failed one. With both flags set, completion wins.
        int page, music;
    } cases[] = {{false, false, MainMenu::MenuPage, 0},
                 {true, false, MainMenu::LevelCompletePage, 1},
                 {false, true, MainMenu::LevelFailedPage, 2},
                 {true, true, MainMenu::LevelCompletePage, 1}};
    for (auto c : cases) {
        MainMenu::fromLevelComplete = c.complete;
        MainMenu::fromLevelFailed = c.failed;
        LoadMenu();
        EXPECT_EQ(page(), c.page) << c.complete << c.failed;
        // All three sources are checked, so a track left over from the previous case fails as well
        // as a missing one.
        for (int s = 0; s < 3; ++s) EXPECT_EQ(Sound(s)->isPlaying(), s == c.music) << "source " << s;
        // Entering the menu uses the flag up; otherwise the next entry would show the same result
        // again.
        EXPECT_FALSE(MainMenu::fromLevelComplete);
        // A failed flag under a complete one stays for the next entry, as the order of the checks says.
        EXPECT_EQ(MainMenu::fromLevelFailed, c.complete && c.failed);
        MainMenu::fromLevelFailed = false;
    }
}

TEST_F(MenuFixture, FreshInstallOpensLevelOneAndMutedMusicStartsNothing) {
    // A stored 1 means the music is off.
    Preferences::SetInt(PrefKeys::MusicKey, 1);
    // Starting on the completed page gives the test a page change back to the menu, the moment
    // when the menu music would otherwise start.
    MainMenu::fromLevelComplete = true;
    MainMenu::selectedLevel = 1;
    LoadMenu();
    EXPECT_EQ(Int(PrefKeys::UnlockedLevels), 1);
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(Sound(s)->isPlaying()) << s;
    Settle();
    ASSERT_TRUE(Tap("backToMenu"));
    EXPECT_EQ(page(), MainMenu::MenuPage);
    EXPECT_FALSE(Sound(0)->isPlaying()) << "page changes start no music while it is off";
}

TEST_F(MenuFixture, DamagedUnlockedLevelsStillOpensTheFirstLevel) {
    // Values below 1 are raised to 1 and written back to the store as the menu loads; valid ones
    // such as 9 stay as they are.
    const struct { int stored, expected; } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {9, 9}};
    for (auto c : cases) {
        Preferences::SetInt(PrefKeys::UnlockedLevels, c.stored);
        LoadMenu();
        EXPECT_EQ(Int(PrefKeys::UnlockedLevels), c.expected) << c.stored;
    }
}

TEST_F(MenuFixture, RouterActsOnEachNameFromItsPage) {
    const struct {
        int from;
        // lastOpen decides where tramSelectionBtn leads from the level page: to the menu page
        // after "Menu", to the garage after "tramSelection".
        std::string lastOpen, button;
        int page;  // expected open page, or -1 when the scene changes to "Loading"
    } cases[] = {
        {MainMenu::MenuPage, "", "playButton", MainMenu::TramSelectionPage},
        {MainMenu::MenuPage, "", "levelSelectionBtn", MainMenu::LevelSelectionPage},
        {MainMenu::SettingsPage, "", "backToMenu", MainMenu::MenuPage},
        {MainMenu::LevelSelectionPage, "Menu", "tramSelectionBtn", MainMenu::MenuPage},
        {MainMenu::LevelSelectionPage, "tramSelection", "tramSelectionBtn", MainMenu::TramSelectionPage},
        {MainMenu::TramSelectionPage, "tramSelection", "tsBackBtn", MainMenu::MenuPage},
        {MainMenu::LevelCompletePage, "", "nextBtn", MainMenu::TramSelectionPage},
        {MainMenu::LevelCompletePage, "", "replayBtn", -1},
        {MainMenu::LevelFailedPage, "", "retry", -1},
        {MainMenu::MenuPage, "", "lbBtn", MainMenu::MenuPage},
        {MainMenu::MenuPage, "", "noSuchButton", MainMenu::MenuPage},
    };
    for (const auto& c : cases) {
        MainMenu::ResetStatics();
        MainMenu::selectedLevel = 1;
        LoadMenu();
        auto* router = world.FindObjectOfType<CanvasEvents>();
        ASSERT_TRUE(router);
        // The starting page is put up by hand, so that each row tests one name without the taps
        // that would lead there.
        menu().HideAllPages();
        menu().PageAt(c.from)->SetActive(true);
        MainMenu::lastOpenPage = c.lastOpen;
        // Lifts the click lock, which could otherwise swallow the name.
        MainMenu::canClick = true;
        router->CheckButtonEvent(c.button);
        Run(kDt);
        if (c.page < 0) {
            EXPECT_EQ(Scene(), SceneNames::Loading) << c.button;
            EXPECT_EQ(Loading::nextlevel, "Level1") << c.button;
            ASSERT_TRUE(world.scenes().LoadSceneNow(SceneNames::Menu));
        } else {
            EXPECT_EQ(page(), c.page) << c.button;
        }
    }
    EXPECT_TRUE(log->Contains("lb button pressed"));
    // The eleven rows hold nine different routed names, as tramSelectionBtn comes twice and
    // noSuchButton is unknown. A name added to the router fails here until the count, and with it
    // the table, is brought up to date.
    EXPECT_EQ(CanvasEvents::RoutedNames().size(), 9u);
}

TEST_F(MenuFixture, PressesInTheSecondAfterAPageChangeAreDropped) {
    LoadMenu();
    Settle();
    ASSERT_TRUE(Tap("levelSelectionBtn"));
    ASSERT_EQ(page(), MainMenu::LevelSelectionPage);
    EXPECT_TRUE(menu().btnSnd->isPlaying()) << "the click";
    // Silenced so that a click from the next press could be told from this one.
    menu().btnSnd->Stop();
    Run(0.5);
    // The element takes the tap, so this is true; the press is dropped later, when it is routed.
    ASSERT_TRUE(Tap("tramSelectionBtn"));
    EXPECT_EQ(page(), MainMenu::LevelSelectionPage) << "still locked";
    EXPECT_FALSE(menu().btnSnd->isPlaying()) << "not even the click sound";
    // About 1.1 s have now passed since the page change but only 0.6 s since the dropped press, so
    // a dropped press must not start the lock again.
    Run(0.6);
    ASSERT_TRUE(Tap("tramSelectionBtn"));
    EXPECT_EQ(page(), MainMenu::MenuPage);
}

TEST_F(MenuFixture, GarageOpensOnceAndBackKeyGoesBackBetweenPages) {
    LoadMenu();
    Settle();
    ASSERT_TRUE(Tap("playButton"));
    EXPECT_TRUE(menu().SelectionCamera->enabled());
    EXPECT_FALSE(menu().menuCamera->enabled());
    EXPECT_TRUE(menu().tramSelectionObjects->activeSelf());
    int upgrades = log->Count("RunActions Upgrade");
    // Called directly, past the click lock, so the open garage itself has to turn the call away.
    menu().ShowTramSelection();
    EXPECT_EQ(log->Count("RunActions Upgrade"), upgrades) << "an open garage is not opened again";
    Settle();
    // Press and release are both fed before one frame runs, so that frame sees the whole
    // keystroke.
    world.Get<engine::Input>().FeedKey(engine::KeyCode::Escape, true);
    world.Get<engine::Input>().FeedKey(engine::KeyCode::Escape, false);
    Run(kDt);
    EXPECT_EQ(page(), MainMenu::MenuPage);
    EXPECT_FALSE(ExitPopUp::instance && ExitPopUp::instance->isNativeExtiOpened)
        << "the press that went back does not also open the exit pop-up";
}

TEST_F(MenuFixture, BackKeyOnTheMenuPageTogglesTheExitPopUp) {
    LoadMenu();
    Settle();
    auto back = [&] {
        world.Get<engine::Input>().FeedKey(engine::KeyCode::Escape, true);
        world.Get<engine::Input>().FeedKey(engine::KeyCode::Escape, false);
        Run(kDt);
    };
    back();
    ASSERT_TRUE(ExitPopUp::instance);
    EXPECT_TRUE(ExitPopUp::instance->isNativeExtiOpened);
    // Gives the pop-up time to finish its entrance before its buttons are looked for or tapped.
    Run(1.0);
    EXPECT_TRUE(ui().IsVisible("YesBtn"));
    back();
    EXPECT_FALSE(ExitPopUp::instance->isNativeExtiOpened);
    EXPECT_FALSE(ui().IsVisible("ExitInNoNet"));
    back();
    Run(1.0);
    ASSERT_TRUE(Tap("NoBtn"));
    EXPECT_FALSE(ExitPopUp::instance->isNativeExtiOpened);
    // Closing with No must not ask to quit. This is checked before Yes is tapped, since that sets
    // the request.
    EXPECT_FALSE(world.Get<engine::Device>().quitRequested());
    back();
    Run(1.0);
    ASSERT_TRUE(Tap("YesBtn"));
    EXPECT_TRUE(world.Get<engine::Device>().quitRequested());
}

TEST_F(MenuFixture, LevelCompletePaysOncePerCompletedLevel) {
    // Different starting amounts keep money and score apart, so a mix-up of the two labels or keys
    // shows.
    Preferences::SetInt(PrefKeys::TotalMoney, 40);
    Preferences::SetInt(PrefKeys::TotalScore, 1000);
    MainMenu::selectedLevel = 4;
    MainMenu::fromLevelComplete = true;
    GameManager::outcome.state = LevelOutcome::State::Completed;
    GameManager::outcome.timeLeft = 92.4f;
    LoadMenu();
    auto* completePage = world.FindObjectOfType<LevelComplete>();
    ASSERT_TRUE(completePage);
    // Levels count from 1 and the list from 0, so level 4 is paid by entry 3. Reading the reward
    // from the page keeps the test valid when the amounts change.
    const int reward = completePage->levelScores.at(3);
    EXPECT_EQ(Int(PrefKeys::TotalMoney), 40 + reward);
    EXPECT_EQ(Int(PrefKeys::TotalScore), 1000 + reward);
    EXPECT_EQ(Text("LevelScoreText"), std::to_string(reward));
    EXPECT_EQ(Text("TotalMoneyText"), std::to_string(40 + reward));
    EXPECT_EQ(Text("TotalScoreText"), std::to_string(1000 + reward));
    // 92.4 s is one minute and 32.4 s, shown without the fraction.
    EXPECT_EQ(Text("TimeLeftText"), "1:32");
    // The amount paid is also written back to the outcome.
    EXPECT_EQ(GameManager::outcome.coins, reward);
    EXPECT_EQ(GameManager::adType, 1);
    EXPECT_TRUE(log->Contains("RunActions LC 4 " + std::to_string(1000 + reward)));

    // Entering the menu again without a completed level pays nothing.
    ASSERT_TRUE(world.scenes().LoadSceneNow(SceneNames::Menu));
    Run(kDt);
    // The first entry used up the completed flag, so this one opens the plain menu page.
    EXPECT_EQ(page(), MainMenu::MenuPage);
    EXPECT_EQ(Int(PrefKeys::TotalMoney), 40 + reward);
    EXPECT_EQ(Int(PrefKeys::TotalScore), 1000 + reward);
}

TEST_F(MenuFixture, LevelFailedPageShowsTheLevelAndWhy) {
    const struct {
        // The stored reason and the text the player reads. A reason outside the known three shows
        // an empty text rather than the raw word.
        const char *reason, *shown;
    } cases[] = {{"time up", "Out of time"}, {"track crossed", "Wrong track"}, {"crash", "Crashed"}, {"unknown", ""}};
    for (auto c : cases) {
        MainMenu::ResetStatics();
        MainMenu::selectedLevel = 7;
        MainMenu::fromLevelFailed = true;
        GameManager::outcome.state = LevelOutcome::State::Failed;
        GameManager::outcome.reason = c.reason;
        LoadMenu();
        EXPECT_EQ(page(), MainMenu::LevelFailedPage);
        EXPECT_EQ(Text("LevelDisplayText"), "Level 7");
        // The "?" stands for no text at all, so the last case passes only when the label is there
        // and empty.
        EXPECT_EQ(ui().GetText("FailReasonText").value_or("?"), c.shown) << c.reason;
        // Drops what the log holds so far, so a report from an earlier case cannot satisfy the
        // check.
        log->Clear();
        // Runs 35 frames, about 0.547 s, which is just past the half second.
        Run(0.55);
        EXPECT_TRUE(log->Contains("RunActions LF 7 0")) << "the page reports itself 0.5 s after it opened";
    }
}
