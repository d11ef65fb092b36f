// The ad-network adapter's fallbacks and network-B life cycle, banners, and
// the reward dispatcher with its pop-up.

#include "AdsFixture.h"

#include "engine/transform.h"

namespace AdsTest {
namespace {
using engine::ScriptedLoad;
using engine::ScriptedShow;
}  // namespace

// Each row sets what the networks have ready, calls one entry point and reads from the show
// counters which network was used. A fresh rig per row keeps counters and loaded advertisements
// from leaking into the next row.
TEST_F(AdsFixture, InterstitialFallbacksFollowTheOrderOfEachEntryPoint) {
    struct Case {
        const char* what;
        int entry;  // 1 ShowInterstitialA, 2 ShowInterstitialB, 3 ShowInterstitialC
        bool aReady, bLoaded, cEnabled, cReady;
        const char* shownBy;  // "A", "B", "C" or ""
    };
    // Entry 1 tries A, B, C and entry 2 tries B, A, C. The cEnabled switch matters when C is a
    // fallback: with it off, entry 1 shows nothing although C is ready, while entry 3 called
    // directly still shows C.
    const Case cases[] = {
        {"A first", 1, true, true, true, true, "A"},
        {"A falls back to B", 1, false, true, true, true, "B"},
        {"A falls back to C", 1, false, false, true, true, "C"},
        {"A: C not switched on", 1, false, false, false, true, ""},
        {"B first", 2, true, true, true, true, "B"},
        {"slot 2, B not loaded, A ready", 2, true, false, true, true, "A"},
        {"B falls back to C", 2, false, false, true, true, "C"},
        {"C when ready", 3, true, true, false, true, "C"},
        {"C not ready: nothing", 3, true, true, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsRig rig;
        rig.net.b->interstitial = c.bLoaded ? ScriptedLoad::Ready : ScriptedLoad::NotReady;
        rig.MakeFramework();
        rig.net.a->interstitial = c.aReady ? ScriptedLoad::Ready : ScriptedLoad::NotReady;
        rig.net.c->state = c.cReady ? ScriptedLoad::Ready : ScriptedLoad::NotReady;
        rig.adapter->IsInterstitialEnabledC = c.cEnabled;
        // B has to be requested and given a frame to load before it can be shown; A and C are
        // simply told whether they are ready.
        rig.adapter->RequestInterstitialB();
        rig.Frame();
        if (c.entry == 1) rig.adapter->ShowInterstitialA();
        if (c.entry == 2) rig.adapter->ShowInterstitialB();
        if (c.entry == 3) rig.adapter->ShowInterstitialC();
        const std::string shown = rig.net.a->interstitialShows   ? "A"
                                  : rig.net.b->interstitialShows ? "B"
                                  : rig.net.c->shows             ? "C"
                                                                 : "";
        EXPECT_EQ(shown, c.shownBy);
        // The chain above stops at the first network with a show, so a second one shown by the
        // same call would go unnoticed without this sum.
        EXPECT_LE(rig.net.a->interstitialShows + rig.net.b->interstitialShows + rig.net.c->shows, 1);
    }
}

// C reports a failed show some frames after it was started. The fallback therefore has to look at
// B and A again at that later moment, and the test changes their readiness in between to prove it.
TEST_F(AdsFixture, NetworkCInterstitialFailureTriesBThenA) {
    MakeFramework();
    manager->RotationAdsList = {1};
    manager->SetInitialAdIndex();
    adapter->IsInterstitialEnabledC = true;
    net.c->state = ScriptedLoad::Ready;
    net.c->show = ScriptedShow::ShowFails;
    net.b->interstitial = ScriptedLoad::Ready;
    adapter->RequestInterstitialB();
    // The request above was made while B was scripted Ready and still fills. Switching to NotReady
    // now leaves B with nothing for the second half of the test.
    net.b->interstitial = ScriptedLoad::NotReady;
    // Nothing of A and B is ready when the show starts; B fills meanwhile.
    adapter->ShowInterstitialA();
    // The show is counted as soon as it is started, even though it is going to fail.
    EXPECT_EQ(net.c->shows, 1);
    Frame();
    EXPECT_EQ(net.b->interstitialShows, 1) << "C failed: B, now loaded, takes over";

    net.a->interstitial = ScriptedLoad::NotReady;
    adapter->ShowInterstitialC();
    // A becomes ready only after the call, so it can be picked only by a check made when C's
    // failure arrives.
    net.a->interstitial = ScriptedLoad::Ready;
    RunFor(0.3);
    EXPECT_EQ(net.a->interstitialShows, 1) << "C failed again, B gone: A";
}

// The adapter holds one interstitial of B at a time and drops it when it closes or fails to load.
// The creation counter shows this: two requests in a row give 1, a request after closing gives 2,
// and one after a failed load gives 3.
TEST_F(AdsFixture, NetworkBInterstitialIsRemadeAfterItClosesOrFailsToLoad) {
    net.b->interstitial = ScriptedLoad::Ready;
    MakeFramework();
    adapter->RequestInterstitialB();
    // The first interstitial is still loading here, so this request must not create another.
    adapter->RequestInterstitialB();
    EXPECT_EQ(net.b->interstitialsCreated, 1) << "one at a time";
    Frame();
    adapter->ShowInterstitialB();
    // Three frames are enough for the shown interstitial to close, after which the adapter's
    // pointer is null and a new request can create the next one.
    RunFor(0.3);
    EXPECT_EQ(adapter->InterstitialB, nullptr);
    net.b->interstitial = ScriptedLoad::LoadFails;
    adapter->RequestInterstitialB();
    EXPECT_EQ(net.b->interstitialsCreated, 2);
    // The failure arrives with the frame, not inside the request.
    Frame();
    EXPECT_EQ(adapter->InterstitialB, nullptr);
    adapter->RequestInterstitialB();
    EXPECT_EQ(net.b->interstitialsCreated, 3);
}

TEST_F(AdsFixture, FailedRewardedLoadOfNetworkBIsRetriedOnceUntilTheNextVideo) {
    // Must be set before MakeFramework, because the first rewarded load is made during the start.
    net.b->rewarded = ScriptedLoad::LoadFails;
    MakeFramework();
    RunFor(1);
    EXPECT_EQ(net.b->rewardedLoads, 2) << "the start's load and one retry";
    manager->RequestRewardVideo();
    RunFor(1);
    // The single retry was used up by the start's failure, so this request adds one load, from 2
    // to 3, and not two.
    EXPECT_EQ(net.b->rewardedLoads, 3) << "no second retry";
    net.b->rewarded = ScriptedLoad::Ready;
    manager->RequestRewardVideo();
    RunFor(0.3);
    manager->RotationVideoAdsList = {2};
    manager->SetInitialAdIndex();
    net.b->rewardedShow = ScriptedShow::ClosedBeforeReward;
    // Collecting the reports in a list checks their number as well as their value: a callback
    // called twice would fail the comparison.
    std::vector<bool> reports;
    manager->ShowRewardVideoWithCallback([&](bool r) { reports.push_back(r); });
    RunFor(0.5);
    EXPECT_EQ(reports, std::vector<bool>{false});
    // Closing the video early still uses it up, so a new one has to be loaded whether or not a
    // reward was due.
    EXPECT_TRUE(net.b->rewardedLoaded()) << "the next video is loaded at once";
    EXPECT_EQ(adapter->requestCount(), 0);
}

// With a single entry in the rotation both shows go to slot three. The script is changed between
// them: a skipped video reports false and a finished one true, and both use the placement name set
// on the adapter.
TEST_F(AdsFixture, RewardedSlotThreeShowsNetworkCWithoutAskingReadiness) {
    MakeFramework();
    manager->RotationVideoAdsList = {3};
    manager->SetInitialAdIndex();
    net.c->state = ScriptedLoad::Ready;
    adapter->RewardedPlacementC = "rewardedVideo";
    std::vector<bool> reports;
    net.c->show = ScriptedShow::Skipped;
    manager->ShowRewardVideoWithCallback([&](bool r) { reports.push_back(r); });
    // The first outcome has to arrive before the script is changed for the second show.
    RunFor(0.3);
    net.c->show = ScriptedShow::Finished;
    manager->ShowRewardVideoWithCallback([&](bool r) { reports.push_back(r); });
    RunFor(0.3);
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    EXPECT_EQ(net.c->shownPlacements, (std::vector<std::string>{"rewardedVideo", "rewardedVideo"}));
}

// The start is held back, so that both the missing support for C and A's key are in place when the
// first frame runs every Start.
TEST_F(AdsFixture, StartInitialisesEveryNetworkAndPauseReachesNetworkA) {
    net.c->supported = false;
    MakeFramework(false, false);
    adapter->AppKeyA = "1a2b3c4d";
    Frame();
    // An empty call list means C was not even initialised.
    EXPECT_EQ(net.c->calls, std::vector<std::string>{}) << "network C skipped on a device without it";
    adapter->OnApplicationPause(true);
    EXPECT_TRUE(net.a->paused);
    EXPECT_TRUE(Logged("----------- OnApplicationPause isPaused=True"));
}

// Both banners exist after the first frame but stay hidden until asked for. Showing one hides the
// other, so the two are not on screen together.
TEST_F(AdsFixture, BannersShowOneAtATime) {
    MakeFramework();
    // Stops the test here if either is missing, since the lines below dereference both.
    ASSERT_TRUE(banner->adBanner && banner->adMediumBanner);
    EXPECT_FALSE(banner->adBanner->visible());
    EXPECT_FALSE(banner->adMediumBanner->visible());
    banner->showMediumBanner();
    EXPECT_TRUE(banner->adMediumBanner->visible());
    EXPECT_TRUE(banner->IsMediumBanner);
    EXPECT_TRUE(Logged("display banner"));
    banner->showBanner();
    EXPECT_FALSE(banner->adMediumBanner->visible());
    EXPECT_FALSE(banner->adBanner->visible()) << "the banner follows 0.2 s later";
    // Three frames of 0.1 s carry the world past the 0.2 s wait.
    RunFor(0.3);
    EXPECT_TRUE(banner->adBanner->visible());
    banner->HideBanner();
    EXPECT_FALSE(banner->adBanner->visible());
    banner->DestroyMediumBanner();
    EXPECT_EQ(banner->adMediumBanner, nullptr);
    banner->HideMediumBanner();  // nothing left to hide: no harm
}

TEST_F(AdsFixture, RewardsPayTheWalletAndOpenThePopUpByKind) {
    struct Case {
        RewardDescType desc;
        RewardType type;
        bool popUp;
        const char* thanks;
    };
    // The reward type decides whether the pop-up opens: WatchVideo opens it with Coins but not
    // with WatchVideoAgain. The description picks the text; Notification and Other clear it, and
    // WelcomeGift leaves what was there. A null text marks rows whose pop-up stays shut, where no
    // text is compared.
    const Case cases[] = {
        {RewardDescType::WatchVideo, RewardType::Coins, true, "Thank you for Watching!"},
        {RewardDescType::Sharing, RewardType::Coins, true, "Thank you for Sharing!"},
        {RewardDescType::Rating, RewardType::Coins, true, "Thank you for Rating!"},
        {RewardDescType::Notification, RewardType::Coins, true, ""},
        {RewardDescType::Other, RewardType::Coins, true, ""},
        {RewardDescType::WelcomeGift, RewardType::Coins, true, "scene text"},
        {RewardDescType::WelcomeGift, RewardType::WelcomeGift, false, nullptr},
        {RewardDescType::WatchVideo, RewardType::WatchVideoAgain, false, nullptr},
    };
    for (const Case& c : cases) {
        // Packs both enums into one number for the failure message: description 2 with type 1
        // reads 21.
        SCOPED_TRACE(static_cast<int>(c.desc) * 10 + static_cast<int>(c.type));
        AdsRig rig;
        rig.MakeFramework();
        // A known text beforehand tells a cleared description from one left untouched.
        rig.popUp->Desc->text = "scene text";
        engine::Preferences::SetInt("totalmoney", 10);
        rig.callbacks->AddCoins(25, c.desc, c.type);
        // 10 + 25: the coins are paid in every row, with or without a pop-up.
        EXPECT_EQ(rig.Wallet(), 35);
        EXPECT_EQ(rig.popUp->isOpen(), c.popUp);
        if (c.popUp) {
            EXPECT_EQ(rig.popUp->Desc->text, c.thanks);
            EXPECT_EQ(rig.popUp->RewardDesc->text, "Your reward 25 Coins");
            // The same line must also have reached the UI system, not just the component's own
            // field.
            EXPECT_EQ(engine::ui::UISystem::Of(rig.world).GetText("CoinsAddedReward"), "Your reward 25 Coins");
        }
    }
}

TEST_F(AdsFixture, PendingRewardTypeDecidesWhatAWatchedVideoPays) {
    struct Case {
        RewardType type;
        int paid;
        const char* line;
    };
    // Only Coins pays the 100 here; DoubleCoins and Resume just log their line, and WelcomeGift
    // has no line to look for.
    const Case cases[] = {
        {RewardType::Coins, 100, "------ Give coins as reward"},
        {RewardType::DoubleCoins, 0, "----- Give Double coins as reward"},
        {RewardType::Resume, 0, "----- Resume Game play"},
        {RewardType::WelcomeGift, 0, nullptr},
    };
    for (const Case& c : cases) {
        AdsRig rig;
        rig.MakeFramework();
        rig.manager->VideoRewardCoins = 100;
        rig.manager->VideoRewardType = c.type;
        // The unfinished video comes first on the same rig, so a wrong payment would show before
        // the finished one is reported.
        rig.callbacks->VideoRewardCallback(false);
        EXPECT_EQ(rig.Wallet(), 0) << "nothing for a video not watched to the end";
        rig.callbacks->VideoRewardCallback(true);
        EXPECT_EQ(rig.Wallet(), c.paid);
        if (c.line) {
            EXPECT_TRUE(rig.Logged(c.line)) << c.line;
        }
    }
}

TEST_F(AdsFixture, RewardPopUpAnimatesInAndItsExtraVideoPaysWithToasts) {
    MakeFramework();
    manager->RotationVideoAdsList = {1};
    manager->SetInitialAdIndex();
    manager->RewardToWatchAnotherVideo = 40;
    // Opening only announces the 50 coins. The wallet is still 0 further down, because paying is
    // the dispatcher's work.
    popUp->Open(50, RewardDescType::WatchVideo);
    EXPECT_NEAR(popUp->PopUp->transform()->localPosition().y, 1000, 1e-3) << "comes in from above";
    EXPECT_NEAR(popUp->CloseBtn->transform()->localScale().x, 0, 1e-3) << "the close button grows in later";
    RunFor(3.5);
    EXPECT_NEAR(popUp->PopUp->transform()->localPosition().y, 0, 1e-2);
    EXPECT_NEAR(popUp->CloseBtn->transform()->localScale().x, 1, 1e-2);

    auto& ui = engine::ui::UISystem::Of(world);
    // With no video ready the tap itself still succeeds, but it neither pays nor closes the
    // pop-up.
    net.a->rewarded = ScriptedLoad::NotReady;
    ASSERT_TRUE(ui.Tap("CoinsAddedWatchVideo"));
    RunFor(0.5);
    EXPECT_TRUE(popUp->isOpen()) << "no video: the pop-up stays";
    EXPECT_EQ(Wallet(), 0);

    net.a->rewarded = ScriptedLoad::Ready;
    ASSERT_TRUE(ui.Tap("CoinsAddedWatchVideo"));
    RunFor(0.5);
    // The 40 comes from RewardToWatchAnotherVideo, not from the 50 the pop-up was opened with.
    EXPECT_EQ(Wallet(), 40);
    EXPECT_FALSE(popUp->isOpen());
    EXPECT_TRUE(Logged("toast: 40 coins added successfully"));
    // A second toast follows later. It differs from the first only in the capital C, which the
    // exact comparison in Logged keeps apart.
    RunFor(2.5);
    EXPECT_TRUE(Logged("toast: 40 Coins added successfully"));

    // Opening again restarts the animation: the close button had grown to full size before, yet
    // cannot be tapped now. 3.1 s later it can.
    popUp->Open(10, RewardDescType::Rating);
    EXPECT_FALSE(ui.Tap("CoinsAddedClose")) << "the close button has not grown in yet";
    RunFor(3.1);
    ASSERT_TRUE(ui.Tap("CoinsAddedClose"));
    Frame();
    EXPECT_FALSE(popUp->isOpen());
}

}  // namespace AdsTest

#include "engine/trace.h"

#include <filesystem>
#include <fstream>

namespace AdsTest {

// Runs one interstitial and one rewarded video with the trace open, then looks for their rows in
// the written file.
TEST_F(AdsFixture, AdOutcomesReachTheTraceFile) {
    // The process id in the name keeps test processes running side by side from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("tramline-ads-trace-" + std::to_string(::getpid()) + ".csv");
    std::string error;
    ASSERT_TRUE(world.Get<engine::Trace>().Open(path.string(), &error)) << error;
    net.a->interstitial = engine::ScriptedLoad::Ready;
    net.a->rewarded = engine::ScriptedLoad::Ready;
    MakeFramework();
    manager->RotationAdsList = {1};
    manager->RotationVideoAdsList = {1};
    manager->SetInitialAdIndex();
    manager->ShowAd();
    manager->ShowRewardVideo(30, RewardType::Coins);
    RunFor(0.5);
    // Closing first makes sure that rows still buffered are in the file before it is read.
    world.Get<engine::Trace>().Close();
    std::ifstream in(path);
    // The extra parentheses keep the compiler from reading this line as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text is already in memory, so the file is gone even when a check below fails.
    std::filesystem::remove(path);
    // Each search text starts at a comma, which leaves whatever stands before it in the row out of
    // the comparison.
    for (const char* row : {",interstitial,network 1", ",rewarded video,rewarded", ",coins added,30"})
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
}

}  // namespace AdsTest
