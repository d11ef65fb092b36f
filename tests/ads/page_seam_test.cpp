// The menu and result pages' seam reaches the framework's instances.

#include "AdsFixture.h"

#include "menu/AdHooks.h"

namespace AdsTest {

namespace AdHooks = Halvorn::Track::AdHooks;

// Calls the AdHooks functions as the pages do and checks that they act on the framework's own
// objects. The first calls come before MakeFramework, when RunActions only logs that it skipped;
// the same call afterwards reaches the page actions, and the banner and video calls follow.
TEST_F(AdsFixture, PageCallsReachTheSchedulerTheBannerAndTheRewardedVideos) {
    EXPECT_FALSE(AdHooks::SchedulerPresent());
    AdHooks::RunActions("LC", 2, 0);
    EXPECT_TRUE(Logged("no ad layer: RunActions LC 2 0 skipped"));

    net.a->rewarded = engine::ScriptedLoad::Ready;
    MakeFramework();
    manager->RotationVideoAdsList = {1};
    manager->SetInitialAdIndex();
    EXPECT_TRUE(AdHooks::SchedulerPresent());
    for (const char* page : {"Menu", "LvlSelection", "Upgrade", "InGame", "RequestNewAd", "ShowNewAd", "LC", "LF", "PreLF"}) {
        AdHooks::RunActions(page, 1, 0);
        EXPECT_TRUE(Logged(std::string("----- RunActions pageType=") + page)) << page;
    }
    // Clears the lines of the loop above, so the one checked next comes from the unknown page
    // name.
    log->Clear();
    AdHooks::RunActions("Shop", 1, 0);
    EXPECT_TRUE(Logged("ad page actions: no page type named 'Shop'"));

    AdHooks::ShowMediumBanner();
    EXPECT_TRUE(AdHooks::IsMediumBanner());
    AdHooks::ShowBanner();
    EXPECT_FALSE(AdHooks::IsMediumBanner() && banner->adMediumBanner->visible());

    AdHooks::ShowRewardVideo(100);
    RunFor(0.5);
    EXPECT_EQ(Wallet(), 100);
    std::vector<bool> reports;
    AdHooks::ShowRewardVideoWithCallback([&](bool r) { reports.push_back(r); });
    RunFor(0.5);
    EXPECT_EQ(reports, std::vector<bool>{true});
    // The 100 is still the payment of the coins call above.
    EXPECT_EQ(Wallet(), 100) << "the callback form pays nothing by itself";
}

}  // namespace AdsTest
