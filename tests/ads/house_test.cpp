// The house networks as a player meets them: a full-screen interstitial with a
// late close button, a rewarded video with countdown, skip and close, and the
// two banners in their corners, all reached by object name.

#include "AdsFixture.h"

#include "engine/houseadnetworks.h"

namespace AdsTest {
namespace {

// Drives the house networks through the ad framework and checks what ends up on screen, finding
// and tapping objects by name. The fixture installs the networks with short timings, builds the
// framework and then runs 1.5 s, longer than the 1 s load. The interstitial and video tests put
// one slot in a rotation list, set the initial index, request a load and wait for it before they
// show. The banner test needs only the show calls.
class HouseTest : public AdsFixture {
protected:
    engine::ui::UISystem& ui = engine::ui::UISystem::Of(world);
    HouseTest() {
        engine::HouseAdOptions options;
        // The waits in the tests follow from these values: 1.2 s and 1.5 s outlast a load, 2.1 s
        // outlasts the close delay and 5.2 s outlasts the video. Change them together.
        options.loadSeconds = 1;
        options.closeDelaySeconds = 2;
        options.videoSeconds = 5;
        engine::InstallHouseNetworks(world, world.scenes().assetRoot(), options);
        MakeFramework();
        RunFor(1.5);  // loads are ready
    }
};

}  // namespace

TEST_F(HouseTest, InterstitialCoversTheScreenAndClosesOnlyAfterItsDelay) {
    manager->RotationAdsList = {1};
    manager->SetInitialAdIndex();
    adapter->LoadInterstitialA();
    RunFor(1.2);
    manager->ShowAd();
    Frame();
    EXPECT_TRUE(ui.IsVisible("HouseAdPicture"));
    EXPECT_FALSE(ui.IsVisible("HouseAdClose"));
    EXPECT_FALSE(ui.IsVisible("HouseAdSkip"));
    ASSERT_TRUE(ui.GetText("HouseAdTitle"));
    EXPECT_FALSE(ui.GetText("HouseAdTitle")->empty());
    RunFor(2.1);
    ASSERT_TRUE(ui.Tap("HouseAdClose"));
    Frame();
    EXPECT_FALSE(ui.IsVisible("HouseAdPicture"));
    EXPECT_TRUE(Logged("------- InterstitialAdClosedEvent"));
}

TEST_F(HouseTest, RewardedVideoCountsDownAndPaysOnlyWhenWatchedToTheEnd) {
    for (int slot : {kNetworkA, kNetworkB, kNetworkC}) {
        SCOPED_TRACE(slot);
        manager->RotationVideoAdsList = {slot};
        manager->SetInitialAdIndex();
        manager->RequestRewardVideo();
        RunFor(1.5);
        // The three slots share one framework and one wallet, so payment is checked as a
        // difference from this value.
        const int before = Wallet();

        manager->ShowRewardVideo(100, RewardType::Coins);
        Frame();
        ASSERT_TRUE(ui.IsVisible("HouseAdSkip"));
        EXPECT_EQ(ui.GetText("HouseAdCountdown"), "Reward in 5 s");
        RunFor(2);
        EXPECT_EQ(ui.GetText("HouseAdCountdown"), "Reward in 3 s");
        ASSERT_TRUE(ui.Tap("HouseAdSkip"));
        RunFor(0.3);
        EXPECT_EQ(Wallet(), before) << "skipped: no reward";
        RunFor(1.5);  // the next one loads

        manager->ShowRewardVideo(100, RewardType::Coins);
        // Past the 5 s end the video stays up with its close button; the coins are checked after
        // the close.
        RunFor(5.2);
        EXPECT_FALSE(ui.IsVisible("HouseAdSkip"));
        EXPECT_EQ(ui.GetText("HouseAdCountdown"), "Reward earned");
        ASSERT_TRUE(ui.Tap("HouseAdClose"));
        RunFor(0.3);
        EXPECT_EQ(Wallet(), before + 100);
        EXPECT_TRUE(popUp->isOpen());
        // Left open, this pop-up would make the next slot's isOpen check pass without a payment.
        popUp->Close();
        RunFor(1.5);
    }
}

TEST_F(HouseTest, BannersSitAtTheTopInTheirSizes) {
    banner->showBanner();
    RunFor(0.3);
    ASSERT_TRUE(ui.IsVisible("HouseBannerFrame"));
    auto* frame = ui.FindElement("HouseBannerFrame")->GetComponent<engine::ui::UIRect>();
    // The top edge is y + height, so y grows upward: a 50 high banner touching 720 starts at y =
    // 670. Centred on 640, its width of 320 runs from x = 480 to 800.
    const auto r = frame->ScreenRect();
    EXPECT_NEAR(r.width, 320, 0.5);
    EXPECT_NEAR(r.height, 50, 0.5);
    EXPECT_NEAR(r.x + r.width / 2, 640, 0.5);
    EXPECT_NEAR(r.y + r.height, 720, 0.5);
    // The point lies inside the banner's rectangle, so an empty result shows that the banner takes
    // no taps.
    EXPECT_TRUE(ui.RaycastAll({640, 700}).empty()) << "a banner leaves the controls under it reachable";

    banner->showMediumBanner();
    Frame();
    EXPECT_FALSE(ui.IsVisible("HouseBannerFrame"));
    auto* medium = ui.FindElement("HouseMediumBannerFrame")->GetComponent<engine::ui::UIRect>();
    const auto m = medium->ScreenRect();
    EXPECT_NEAR(m.x, 0, 0.5);
    EXPECT_NEAR(m.y + m.height, 720, 0.5);
    EXPECT_NEAR(m.width, 300, 0.5);
    EXPECT_NEAR(m.height, 250, 0.5);
}

}  // namespace AdsTest
