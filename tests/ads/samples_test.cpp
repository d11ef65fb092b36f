// The framework's sample pages on their own coin count.

#include "ads/InGameSample.h"
#include "ads/LevelCompleteSample.h"
#include "ads/PreLFPage.h"
#include "engine/scene.h"
#include "services/ServicesRig.h"

namespace ServicesTest {

TEST(SamplePages, TheSampleLevelsButtonsAcceptTapsOnlyThreeSecondsAfterItOpens) {
    ServicesRig run;
    run.MakeAll();
    InGameSample::CurrentLvl = 4;
    ASSERT_TRUE(run.world.scenes().LoadSceneNow("InGameSample"));
    run.Frame();
    EXPECT_EQ(run.ui().GetText("SampleLevelNo").value_or(""), "Level4");
    EXPECT_TRUE(run.Logged("----- RunActions pageType=InGame"));
    // The frame already run plus these 2.8 s still fall short of the three seconds. The 0.3 s run
    // after the early taps carries the page past them, so the same button then works.
    run.RunFor(2.8);
    run.ui().Tap("SampleComplete");
    run.ui().Tap("SampleFail");
    run.Frame();
    EXPECT_FALSE(LevelCompleteSample::instance->isOpen());
    EXPECT_FALSE(PreLFPage::instance->isOpen());
    run.RunFor(0.3);
    ASSERT_TRUE(run.ui().Tap("SampleComplete"));
    run.Frame();
    EXPECT_TRUE(LevelCompleteSample::instance->isOpen());
    EXPECT_EQ(run.ui().GetText("SampleLCCoins").value_or(""), "Reward:1000");
    EXPECT_TRUE(run.Logged("--------------- CheckUnlockAchievement 1111 lvlno=4"));
}

TEST(SamplePages, TheSampleMenusVideoRaisesMyCoinsAndLeavesTheWalletAlone) {
    ServicesRig run;
    run.MakeAll();
    run.net.a->rewarded = engine::ScriptedLoad::Ready;
    // The starting slot is worked out from the list, so SetInitialAdIndex has to follow a change
    // of list.
    run.manager->RotationVideoAdsList = {1};
    run.manager->SetInitialAdIndex();
    ASSERT_TRUE(run.world.scenes().LoadSceneNow("MenuSample"));
    run.Frame();
    EXPECT_EQ(run.ui().GetText("SampleCoins").value_or(""), "Coins:100");
    ASSERT_TRUE(run.ui().Tap("SampleWatchVideo"));
    run.RunFor(0.5);
    // Nothing was saved at first, so the fallback of 100 counted as the balance: 100 + 1000 =
    // 1100.
    EXPECT_EQ(engine::Preferences::GetInt(Keys::MyCoins, 100), 1100);
    EXPECT_EQ(run.ui().GetText("SampleCoins").value_or(""), "Coins:1100");
    EXPECT_EQ(run.Wallet(), 0);
    EXPECT_TRUE(run.popUp->isOpen());
    EXPECT_EQ(run.popUp->Desc->text, "Thank you for Watching!");

    // All three networks are emptied, so whichever one the rotation turns to has no video to pay
    // for.
    run.net.a->rewarded = engine::ScriptedLoad::NotReady;
    run.net.b->rewarded = engine::ScriptedLoad::NotReady;
    run.net.c->state = engine::ScriptedLoad::NotReady;
    run.popUp->Close();
    ASSERT_TRUE(run.ui().Tap("SampleWatchVideo"));
    run.RunFor(0.5);
    // The balance is stored by now, so the fallback of 100 no longer plays a part and an unpaid
    // tap must leave exactly 1100.
    EXPECT_EQ(engine::Preferences::GetInt(Keys::MyCoins, 100), 1100) << "no video, no coins";
}

}  // namespace ServicesTest
