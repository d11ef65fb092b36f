// The ad scheduler: rotation, cool-down, request timing, page switches,
// pop-up levels, start-up and delayed payments, over scriptable networks.

#include "AdsFixture.h"

namespace AdsTest {
namespace {

using engine::ScriptedLoad;
using engine::ScriptedShow;

// The slot the interstitial rotation stands on after each show.
std::vector<int> SlotsAfterShows(AdsRig& rig, int shows) {
    // The slot before the first show is recorded too, so the result holds shows + 1 entries.
    std::vector<int> slots{rig.manager->adIndexAtRAdsList()};
    for (int i = 0; i < shows; ++i) {
        // ShowAd restarts the cool-down. Winding the time far back before each call keeps the
        // rotation from being held.
        rig.manager->LastAdShownTime = -1e9;
        rig.manager->ShowAd();
        slots.push_back(rig.manager->adIndexAtRAdsList());
    }
    return slots;
}

}  // namespace

TEST_F(AdsFixture, BuiltInValuesBeforeAnyConfiguration) {
    MakeFramework();
    EXPECT_EQ(manager->RotationAdsList, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(manager->RotationVideoAdsList, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(manager->AdDelay, 90);
    // The start value is minus AdDelay, so at time 0 a full cool-down of 90 s has already passed
    // and the first show need not wait.
    EXPECT_EQ(manager->LastAdShownTime, -90);
    // A page is switched on by its own number in its own place, and 0 switches it off. The cases
    // further down show that 4 in the fourth place stands for LC and 6 in the sixth for LF, so
    // those two are on here.
    EXPECT_EQ(manager->AdInPages, (std::array<int, 6>{1, 0, 0, 4, 0, 6}));
    EXPECT_TRUE(manager->RatingPopInLevels.empty());
    EXPECT_TRUE(manager->SharingPopInLevels.empty());
    EXPECT_EQ(manager->adIndexAtRAdsList(), 0);
    EXPECT_EQ(manager->adIndexAtVideoRAdsList(), 0);
    EXPECT_TRUE(Logged("---- SetInitialAdIndex"));
}

TEST_F(AdsFixture, RotationAdvancesAtMostThreeStepsOverEmptySlots) {
    struct Case {
        std::vector<int> list;
        std::vector<int> slots;  // initial slot, then after each of three shows
    };
    // Each show moves one slot on and keeps going over zeros, but stops after three steps even on
    // a zero. In {0, 0, 0, 0, 1} the step from 2 passes 3 and stops on 4, which holds a network.
    // From 4 it passes 0 and 1 and gives up on 2, so the slots alternate. With {1, 0, 0} the third
    // step comes back to 0.
    const Case cases[] = {
        {{1, 2, 3}, {0, 1, 2, 0}},
        {{1, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 0}, {2, 2, 2, 2}},
        {{2, 0, 3}, {0, 2, 0, 2}},
        {{0, 0, 0, 0, 1}, {2, 4, 2, 4}},
    };
    for (const Case& c : cases) {
        // Each list gets its own rig, so no slot or cool-down carries over from the case before.
        AdsRig rig;
        rig.MakeFramework();
        rig.manager->RotationAdsList = c.list;
        rig.manager->SetInitialAdIndex();
        EXPECT_EQ(SlotsAfterShows(rig, 3), c.slots) << testing::PrintToString(c.list);
    }
}

TEST_F(AdsFixture, FirstInterstitialShowsAtOnceAndTheCoolDownHoldsTheNext) {
    net.a->interstitial = ScriptedLoad::Ready;
    MakeFramework();
    // The two zeros are stepped over within the three-step limit, so each show ends on slot 0
    // again and network A stays in turn.
    manager->RotationAdsList = {1, 0, 0};
    manager->SetInitialAdIndex();
    manager->ShowAd();
    EXPECT_EQ(net.a->interstitialShows, 1);
    RunFor(10);
    // The log is emptied so that the wait message can only come from the second call.
    log->Clear();
    manager->ShowAd();
    EXPECT_EQ(net.a->interstitialShows, 1);
    EXPECT_TRUE(Logged("------- Wait for addelay or Ads Not Activated"));
    EXPECT_EQ(manager->adIndexAtRAdsList(), 0);
    // 10 + 81 = 91 s since the first show, just past the 90 s cool-down.
    RunFor(81);
    manager->ShowAd();
    EXPECT_EQ(net.a->interstitialShows, 2) << "rotation 1, 0, 0: network A serves every interstitial";
}

TEST_F(AdsFixture, AnEmptyRotationLogsAndStillRestartsTheCoolDown) {
    MakeFramework();
    manager->RotationAdsList = {0, 0, 0};
    manager->SetInitialAdIndex();
    RunFor(1);
    manager->ShowAd();
    EXPECT_TRUE(Logged("----------- Ads Not Activated"));
    // The time is stamped although no network was there to show anything, so the next call is held
    // just as after a real interstitial.
    EXPECT_NEAR(manager->LastAdShownTime, AdManager::Now(), 1e-6);
}

TEST_F(AdsFixture, RequestAdWaitsHalfTheRemainingCoolDownAndANewRequestReplacesIt) {
    net.a->interstitial = ScriptedLoad::NotReady;
    MakeFramework();
    manager->RotationAdsList = {1};
    manager->SetInitialAdIndex();
    auto loads = [&] { return std::count(net.a->calls.begin(), net.a->calls.end(), "LoadInterstitial"); };
    // Start-up may already have asked for loads, so the test compares against this count and not
    // against zero.
    const auto before = loads();
    // Half of 60 s would put the first request's load at 30 s. The second request comes at 10 s
    // with 50 s left, so its load is due at 10 + 25 = 35 s.
    manager->LastAdShownTime = AdManager::Now() - 30;  // 60 s of cool-down left
    manager->RequestAd();
    RunFor(10);
    manager->RequestAd();  // 50 s left: now after 25 s
    // This reaches 34 s, beyond the 30 s of the first request. No load by now means the second
    // request has replaced it.
    RunFor(24);
    EXPECT_EQ(loads(), before);
    RunFor(2);
    EXPECT_EQ(loads(), before + 1);
    // Waiting another 30 s catches a load that was merely late and not cancelled.
    RunFor(30);
    EXPECT_EQ(loads(), before + 1) << "the first request was cancelled";
}

TEST_F(AdsFixture, RequestAdPreloadsOnlyTheNetworkOfTheCurrentSlot) {
    MakeFramework();
    manager->RotationAdsList = {1, 2, 3};
    manager->SetInitialAdIndex();
    auto loadsA = [&] { return std::count(net.a->calls.begin(), net.a->calls.end(), "LoadInterstitial"); };
    const auto before = loadsA();
    const int createdB = net.b->interstitialsCreated;
    // With the cool-down long over there is no remaining time to halve, so the request loads
    // within the call and no frames need to run.
    manager->LastAdShownTime = -1e9;
    manager->RequestAd();  // slot 0 holds network A
    EXPECT_EQ(loadsA(), before + 1);
    EXPECT_EQ(net.b->interstitialsCreated, createdB);
    EXPECT_TRUE(adapter->IsInterstitialEnabledC);
    // ShowAd moves the slot on and restarts the cool-down, so the time is wound back again before
    // the next request. Without that, the request would only be scheduled and the counts would not
    // change yet.
    manager->ShowAd();  // slot 1 holds network B
    manager->LastAdShownTime = -1e9;
    manager->RequestAd();
    EXPECT_EQ(net.b->interstitialsCreated, createdB + 1);
    EXPECT_EQ(loadsA(), before + 1);
    manager->ShowAd();  // slot 2 holds network C: nothing to preload
    manager->LastAdShownTime = -1e9;
    manager->RequestAd();
    EXPECT_EQ(loadsA(), before + 1);
    EXPECT_EQ(net.b->interstitialsCreated, createdB + 1);
}

TEST_F(AdsFixture, OfflineRequestAdDoesNothing) {
    // The connection is cut before the framework is made, so start-up runs offline as well.
    SetOnline(false);
    MakeFramework();
    manager->RotationAdsList = {1};
    manager->SetInitialAdIndex();
    net.a->calls.clear();
    manager->RequestAd();
    // A postponed load waits at most half of the 90 s cool-down, so 100 s would bring out one that
    // had been scheduled by mistake.
    RunFor(100);
    EXPECT_TRUE(net.a->calls.empty());
}

// Each page that can show an interstitial reads one place of AdInPages and needs its own number
// there: 2 for LvlSelection, 3 for Upgrade, 4 for LC, 5 for PreLF and 6 for LF. The false rows
// fill in a neighbour's place or, for LC, put 3 where 4 is needed. The last three pages show
// nothing even with all six places filled.
TEST_F(AdsFixture, PageSwitchesAndDelaysDecideTheInterstitialOfEachPage) {
    struct Case {
        PageType page;
        std::array<int, 6> pages;
        float AdInPagesDelay;  // the page's delay field value
        bool shows;
    };
    const Case cases[] = {
        {PageType::LvlSelection, {1, 2, 0, 0, 0, 0}, 3, true},
        {PageType::LvlSelection, {1, 0, 0, 0, 0, 0}, 3, false},
        {PageType::Upgrade, {1, 0, 3, 0, 0, 0}, 3, true},
        {PageType::Upgrade, {1, 2, 0, 0, 0, 0}, 3, false},
        {PageType::LC, {1, 0, 0, 4, 0, 0}, 2, true},
        {PageType::LC, {1, 0, 0, 3, 0, 0}, 2, false},
        {PageType::LF, {1, 0, 0, 0, 0, 6}, 4, true},
        {PageType::LF, {1, 0, 0, 4, 5, 0}, 4, false},
        {PageType::PreLF, {1, 0, 0, 0, 5, 0}, 5, true},
        {PageType::PreLF, {1, 0, 0, 0, 0, 6}, 5, false},
        {PageType::InGame, {1, 2, 3, 4, 5, 6}, 0, false},
        {PageType::RequestNewAd, {1, 2, 3, 4, 5, 6}, 0, false},
        {PageType::Menu, {1, 2, 3, 4, 5, 6}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PageTypeName(c.page)) + " " + testing::PrintToString(c.pages));
        // A new rig per row keeps the shows counted and the cool-down apart from the other rows.
        AdsRig rig;
        rig.net.a->interstitial = ScriptedLoad::Ready;
        rig.MakeFramework();
        rig.manager->RotationAdsList = {1};
        rig.manager->SetInitialAdIndex();
        rig.manager->AdInPages = c.pages;
        // All four delay fields get the row's value, so the row need not say which of them its
        // page reads.
        rig.manager->LsAdDelay = rig.manager->LcAdDelay = rig.manager->LfAdDelay = rig.manager->PreLfAdDelay =
            c.AdInPagesDelay;
        // Level 3 offers no pop-up here because both pop-up level lists start out empty.
        rig.manager->RunActions(c.page, 3, 0);
        if (c.shows) {
            // The run stops 0.2 s short of the delay to prove that the interstitial waits. The run
            // after the block then goes well past it.
            rig.RunFor(c.AdInPagesDelay - 0.2);
            EXPECT_EQ(rig.net.a->interstitialShows, 0) << "too early";
        }
        rig.RunFor(c.AdInPagesDelay + 0.5);
        EXPECT_EQ(rig.net.a->interstitialShows, c.shows ? 1 : 0);
        EXPECT_TRUE(rig.Logged("----- RunActions pageType=" + std::string(PageTypeName(c.page))));
    }
}

TEST_F(AdsFixture, ShowNewAdShowsAtOnceAndInGamePreloads) {
    net.a->interstitial = ScriptedLoad::NotReady;
    MakeFramework();
    // Both slots hold network A, so the preload still goes to A after the show has moved the
    // rotation to slot 1.
    manager->RotationAdsList = {1, 1};
    manager->SetInitialAdIndex();
    // Nothing is ready, so this shows nothing, but the slot moves on and the cool-down restarts.
    // That is why the time is wound back next.
    manager->ShowAd();  // slot 1 now
    manager->LastAdShownTime = -1e9;
    net.a->calls.clear();
    manager->RunActions(PageType::InGame, 2, 0);
    EXPECT_EQ(std::count(net.a->calls.begin(), net.a->calls.end(), "LoadInterstitial"), 1);
    net.a->interstitial = ScriptedLoad::Ready;
    // No time is run between this call and the check, so the show has to happen inside RunActions.
    manager->RunActions(PageType::ShowNewAd, 1, 0);
    EXPECT_EQ(net.a->interstitialShows, 1);
}

TEST_F(AdsFixture, RateThenShareOfferedAfterTheirLevelsOnlyOnline) {
    MakeFramework();
    int rate = 0, share = 0;
    manager->hooks.showRatePopUp = [&] { ++rate; };
    manager->hooks.showSharePopUp = [&] { ++share; };
    // Level 3 stands in both lists, so it decides which offer goes first. Rating wins until
    // IsRated is stored, and after that the same level offers sharing.
    manager->RatingPopInLevels = {3};
    manager->SharingPopInLevels = {3, 5};
    net.a->interstitial = ScriptedLoad::Ready;
    manager->RotationAdsList = {1};
    manager->SetInitialAdIndex();

    manager->RunActions(PageType::LC, 3, 0);
    RunFor(0.9);
    EXPECT_EQ(rate, 0) << "the pop-up waits a second";
    RunFor(0.3);
    EXPECT_EQ(rate, 1);
    EXPECT_EQ(share, 0);
    // The pop-up does not take the place of the interstitial. LC still runs its own delay beside
    // the one-second wait of the pop-up.
    RunFor(manager->LcAdDelay);
    EXPECT_EQ(net.a->interstitialShows, 1) << "the level-complete interstitial is scheduled as well";

    engine::Preferences::SetString(Halvorn::Track::PrefKeys::IsRated, "true");
    // The result tells whether a pop-up is on its way. The pop-up itself still comes a second
    // later, which is why time is run before share is checked.
    EXPECT_TRUE(manager->CheckAndDisplayPopUp(3));
    RunFor(1.2);
    EXPECT_EQ(share, 1);
    EXPECT_FALSE(manager->CheckAndDisplayPopUp(4));
    SetOnline(false);
    // Level 5 is in the sharing list, so only the lost connection can make this false.
    EXPECT_FALSE(manager->CheckAndDisplayPopUp(5));
}

TEST_F(AdsFixture, LevelCompleteReportsTheLevelAndSubmitsAPositiveScore) {
    MakeFramework();
    std::vector<int> levels, scores;
    manager->hooks.unlockAchievements = [&](int l) { levels.push_back(l); };
    manager->hooks.submitScore = [&](int s) { scores.push_back(s); };
    // A score of 0 still reports level 4 but is not submitted, so scores ends up with the one
    // entry 1200.
    manager->RunActions(PageType::LC, 4, 0);
    manager->RunActions(PageType::LC, 5, 1200);
    EXPECT_EQ(levels, (std::vector<int>{4, 5}));
    EXPECT_EQ(scores, (std::vector<int>{1200}));
}

TEST_F(AdsFixture, RewardedRequestsLoadNetworkBAndEnableNetworkC) {
    MakeFramework();
    EXPECT_EQ(net.b->rewardedLoads, 1) << "the start preloads";
    EXPECT_TRUE(adapter->IsRewardedEnabledC);
    manager->RunActions(PageType::LvlSelection, 0, 0);
    // The page asks for a rewarded video again, but the load from start-up has not finished, so
    // the count stays at 1.
    EXPECT_EQ(net.b->rewardedLoads, 1) << "a load in flight is not asked for again";
}

TEST_F(AdsFixture, RewardedRotationAdvancesEvenWhenNothingShows) {
    MakeFramework();
    manager->RotationVideoAdsList = {1, 2, 3};
    manager->SetInitialAdIndex();
    manager->ShowRewardVideo(100, RewardType::Coins);
    // The slot moves from 0 to 1 within the call, before it is known whether a video played. An
    // empty network therefore cannot block the rotation.
    EXPECT_EQ(manager->adIndexAtVideoRAdsList(), 1);
    RunFor(0.5);
    // The amount is kept from the call, but the wallet stays at 0 because no video was watched.
    EXPECT_EQ(manager->VideoRewardCoins, 100);
    EXPECT_EQ(Wallet(), 0);
}

// Start-up: counting, the welcome gift on the very first start, the menu after its wait.
class StartUpTest : public AdsFixture {
protected:
    StartUpTest() {
        // Both scenes load without objects, so whatever is found after a scene change was carried
        // over from the framework.
        auto empty = [](std::string*) { return std::optional<nlohmann::json>(nlohmann::json{{"objects", nlohmann::json::array()}}); };
        world.scenes().SetBuildList({"Start", "Menu"});
        world.scenes().RegisterSource("Start", empty);
        world.scenes().RegisterSource("Menu", empty);
        world.scenes().LoadSceneNow("Start");
    }
    bool InMenu() { return world.scenes().GetActiveScene()->name == "Menu"; }
};

TEST_F(StartUpTest, FirstStartGivesTheWelcomeGiftThenTheMenuOpensAfterEightSeconds) {
    int gifts = 0;
    MakeFramework(true, false);
    // The hooks go in after the framework is made and before its first frame, since the gift is
    // opened during that frame. Set any later, the hook would miss it.
    manager->hooks.openWelcomeGift = [&] { ++gifts; };
    Frame();
    EXPECT_EQ(gifts, 1);
    EXPECT_TRUE(Logged("------Give welcome gift"));
    EXPECT_EQ(engine::Preferences::GetString("IsGotWelcomeGift"), "true");
    EXPECT_EQ(engine::Preferences::GetInt("SessionCount"), 1);
    RunFor(20);
    EXPECT_FALSE(InMenu()) << "the gift page opens the menu when it closes";
    // The hook only counts, so no gift page exists to close. The test makes the call that leads on
    // to the menu itself, and the eight seconds count from here: not yet at 7.8 s, open by 8.2 s.
    manager->LoadFirstScene();
    RunFor(7.8);
    EXPECT_FALSE(InMenu());
    RunFor(0.4);
    EXPECT_TRUE(InMenu());
    EXPECT_TRUE(manager->IsMenuLoaded);
    EXPECT_TRUE(Logged("-------- CallToOpenMenuScene IsFromXml=False"));
}

TEST_F(StartUpTest, LaterStartsSkipTheGiftAndOpenAtOnceWithAMenuAdvertisement) {
    engine::Preferences::SetString("IsGotWelcomeGift", "true");
    engine::Preferences::SetInt("SessionCount", 4);
    int gifts = 0, menuAds = 0;
    MakeFramework(true, false);
    manager->hooks.openWelcomeGift = [&] { ++gifts; };
    manager->hooks.openMenuAd = [&] { ++menuAds; };
    // Once this image is there, the menu opens with its advertisement. It has to be set before the
    // first frame because the menu follows almost at once.
    manager->menuAdImg = std::make_shared<engine::Texture>();
    Frame();
    RunFor(0.3);
    EXPECT_EQ(gifts, 0);
    EXPECT_TRUE(InMenu());
    EXPECT_EQ(engine::Preferences::GetInt("SessionCount"), 5);
    EXPECT_EQ(menuAds, 1);
    EXPECT_TRUE(manager->isMenuAdOpened());
    // The manager's object is still found under its name after the change from Start to Menu, so
    // it outlives the scene it was made in.
    EXPECT_EQ(world.Find("AdManager"), manager->gameObject());
}

TEST_F(StartUpTest, ARunStartedInAnotherSceneNeverOpensTheMenu) {
    engine::Preferences::SetString("IsGotWelcomeGift", "true");
    MakeFramework(false);
    // The menu is asked for with no wait at all, so a framework made with false must refuse it and
    // not just delay it.
    manager->OpenMenuScene(0, true);
    RunFor(10);
    EXPECT_FALSE(InMenu());
}

TEST_F(StartUpTest, DelayedPaymentArrivesAfterASceneChange) {
    MakeFramework();
    manager->AddCoinsWithDelay(2, 200, RewardDescType::Rating);
    RunFor(0.5);
    // The scene changes 0.5 s into the two-second delay. At 1.8 s nothing has been paid and at 2.2
    // s the 200 coins are there, so the change neither drops the payment nor starts its wait
    // again.
    world.scenes().LoadScene("Menu");
    RunFor(1.3);
    EXPECT_EQ(Wallet(), 0);
    RunFor(0.4);
    EXPECT_EQ(Wallet(), 200);
    EXPECT_TRUE(popUp->isOpen());
}

}  // namespace AdsTest
