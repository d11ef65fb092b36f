// The follow strip's rotation, first-follow coins, and sharing.

#include "ServicesRig.h"

namespace ServicesTest {

namespace {

// Position i here is the same service as character i of a followed string and as the number
// shownService() returns, so a new order would shift the meaning of the tables below.
const char* const kUsed[] = {Keys::FacebookUsed, Keys::YoutubeUsed, Keys::TwitterUsed, Keys::InstagramUsed};

// Writes all four flags, not just the followed ones, so nothing set earlier shows through. The
// string must hold at least four characters.
void SetFollowed(const std::string& followed) {
    for (int i = 0; i < 4; ++i) engine::Preferences::SetString(kUsed[i], followed[static_cast<std::size_t>(i)] == 'x' ? "true" : "false");
}

}  // namespace

TEST(SocialStrip, EachOpeningShowsTheNextServiceNotYetFollowed) {
    struct Case {
        const char* followed;  // x = followed, in the order Facebook, YouTube, Twitter, Instagram
        int stored;            // "ScocialBtnType" before the opening
        int shown;             // -1: the strip stays empty
        int storedAfter;
    };
    // The search starts at the stored number, or at 0 when that lies outside 0 to 3, skips
    // followed services and wraps round after 3; the number after the shown one is then stored.
    // With "..xx" and 2 stored, services 2 and 3 are skipped, 0 is shown and 1 is stored. Showing
    // 3 stores 4, which the next opening treats as 0. With all four followed the stored number
    // stays as it was.
    const Case cases[] = {
        {"....", 0, 0, 1},  {".x..", 1, 2, 3}, {"....", 3, 3, 4},   {"....", 4, 0, 1},
        {"x...", 4, 1, 2},  {"..xx", 2, 0, 1}, {"xxx.", 0, 3, 4},   {"xxxx", 2, -1, 2},
        {"....", 17, 0, 1}, {"....", -3, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.followed) + " stored " + std::to_string(c.stored));
        ServicesRig run;
        run.MakeAll();
        SetFollowed(c.followed);
        engine::Preferences::SetInt(Keys::ScocialBtnType, c.stored);
        run.strip->Open();
        EXPECT_TRUE(run.strip->isOpen());
        EXPECT_EQ(run.strip->shownService(), c.shown);
        EXPECT_EQ(engine::Preferences::GetInt(Keys::ScocialBtnType), c.storedAfter);
    }
}

TEST(SocialStrip, FirstFollowCoinsArePaidOncePerServiceAcrossRestarts) {
    // Each step: the button tapped ('F', 'Y', 'T', 'I' on the strip; 'f' the
    // one-button Facebook follow; '/' a restart), then the wallet 2 s later.
    struct Case {
        const char* steps;
        int wallet;
        const char* followed;
    };
    // The amounts are those set in start(): "FYTI" earns 100 + 200 + 300 + 400 = 1000, and "Y/YF"
    // earns 200, nothing for the second Y, then 100. Rows mixing F and f stay at 100, because both
    // ways of following share one mark.
    const Case cases[] = {
        {"F", 100, "x..."},
        {"FY", 300, "xx.."},
        {"Ff", 100, "x..."},
        {"F/f/f", 100, "x..."},
        {"FYTI", 1000, "xxxx"},
        {"Y/YF", 300, "xx.."},
        {"f/F", 100, "x..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        // Declared before the rig, so it is destroyed after it and the preferences outlast the
        // restarts within a case.
        TempDir dir;
        auto run = std::make_unique<ServicesRig>(dir.Prefs());
        // Captures the pointer by reference, so after a restart it sets up the new rig, whose
        // strip needs its rewards set again.
        auto start = [&] {
            run->MakeAll();
            run->strip->FBRewardCoins = 100;
            run->strip->YoutubeRewardCoins = 200;
            run->strip->TwitterRewardCoins = 300;
            run->strip->InstagramRewardCoins = 400;
        };
        start();
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
                // The old rig is destroyed before the new one is built on the same preferences;
                // assignment alone would build the new one first. The continue skips the wait
                // below.
                case '/': run.reset(); run = std::make_unique<ServicesRig>(dir.Prefs()); start(); continue;
                case 'F': run->strip->FacebookBtnClick(); break;
                case 'Y': run->strip->YoutubeBtnClick(); break;
                case 'T': run->strip->TwitterBtnClick(); break;
                case 'I': run->strip->InstagramBtnClick(); break;
                case 'f': run->manager->FBLike(100); break;
            }
            run->RunFor(2.2);
        }
        EXPECT_EQ(run->Wallet(), c.wallet);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(engine::Preferences::GetString(kUsed[i], "false"), c.followed[i] == 'x' ? "true" : "false") << i;
    }
}

TEST(SocialStrip, AFollowOpensTheConfiguredPageAndPaysTwoSecondsLater) {
    ServicesRig run;
    run.MakeAll();
    run.manager->TwitterFollow(70);
    ASSERT_EQ(run.Opened().size(), 1u);
    EXPECT_EQ(run.Opened()[0], run.device().Setting("twitterPage"));
    EXPECT_FALSE(run.Opened()[0].empty());
    run.RunFor(1.8);
    EXPECT_EQ(run.Wallet(), 0);
    run.RunFor(0.4);
    EXPECT_EQ(run.Wallet(), 70);

    run.manager->InstagramFollow(0);
    run.RunFor(2.5);
    EXPECT_EQ(engine::Preferences::GetString(Keys::InstagramUsed), "true") << "0 coins still marks the follow";
    EXPECT_EQ(run.Wallet(), 70);
}

TEST(SocialStrip, TheStripsButtonsFollowAndShowTheNextService) {
    ServicesRig run;
    run.MakeAll();
    run.strip->Open();
    ASSERT_EQ(run.strip->shownService(), 0);
    ASSERT_TRUE(run.ui().Tap("FacebookBtn"));
    run.Frame();
    EXPECT_EQ(engine::Preferences::GetString(Keys::FacebookUsed), "true");
    EXPECT_EQ(run.strip->shownService(), 1);
    // The test sets no reward, so 100 is the strip's own default. A missing label reads as empty
    // and fails the comparison.
    EXPECT_EQ(run.ui().GetText("YoutubeBtnCoins").value_or(""), "100");
    run.strip->Close();
    EXPECT_FALSE(run.strip->isOpen());
}

TEST(Share, SharingPutsTheLinkOnTheClipboardAndOpensTheSharePage) {
    ServicesRig run;
    run.MakeAll();
    run.manager->ShareUrl = "https://halvorn.example/tramline?from=app&x=1";
    run.manager->FacebookShare(0);
    EXPECT_EQ(run.device().clipboardText(), run.manager->ShareUrl);
    ASSERT_EQ(run.Opened().size(), 1u);
    // The link's own ?, = and & are encoded too, as %3F, %3D and %26, so its query stays part of
    // the shared link.
    EXPECT_EQ(run.Opened()[0], run.device().Setting("socialSharePage") +
                                   "https%3A%2F%2Fhalvorn.example%2Ftramline%3Ffrom%3Dapp%26x%3D1");
    run.RunFor(2.5);
    EXPECT_EQ(run.Wallet(), 0);

    // Unlike a follow, an earlier share for 0 coins does not use up the reward: this one pays its
    // 60.
    run.manager->FacebookShare(60);
    run.RunFor(2.5);
    EXPECT_EQ(run.Wallet(), 60);

    // A link with a space is encoded, so it never reaches the handler raw.
    run.manager->ShareUrl = "https://a.example/x y";
    run.manager->ShareIT();
    EXPECT_EQ(run.device().clipboardText(), run.device().Setting("shareUrl")) << "the share sheet shares the game";
}

TEST(Share, TheSocialControllerLogsInTogglesAndOnlyLogsShares) {
    ServicesRig run;
    run.MakeAll();
    EXPECT_TRUE(run.Logged("------- FB not initialized call Init"));
    EXPECT_TRUE(run.Logged("------- FB initialized successfully"));
    auto* fb = FacebookController::instance;
    ASSERT_TRUE(fb);
    fb->FBLogIn();
    run.Frame();
    EXPECT_TRUE(run.Logged("------ FB login successfull"));
    EXPECT_TRUE(run.Logged("email"));
    fb->FBLogIn();
    EXPECT_FALSE(engine::Social::Of(run.world).client().IsLoggedIn()) << "the button toggles";

    run.manager->ShareUrl = "https://halvorn.example/tramline";
    fb->FBShare();
    run.Frame();
    EXPECT_TRUE(run.Logged("-------- ShareLink success!"));
    // Waits past the two-second delay of the manager's rewards, so a late payment would show here
    // as well.
    run.RunFor(2.5);
    EXPECT_EQ(run.Wallet(), 0);
}

}  // namespace ServicesTest
