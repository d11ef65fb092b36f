// The rate, share and welcome-gift pages, the rate button, the menu
// advertisement, the more-games strip and the web views.

#include "ads/RateBtnHandler.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "services/ServicesRig.h"

namespace ServicesTest {

// Runs the promotional pages on a ServicesRig and checks what is visible, what the wallet holds,
// which preferences are stored and which links were opened. A typical test builds a rig, makes the
// pages, sets fields on the manager and then drives a page by method call or by tapping a named
// object. Many effects come after a delay, so checks often stand on both sides of it. Tests that
// span two runs give a second rig the same preferences directory, so what carries over is what was
// stored there.
TEST(RatePage, StarsShowTheRateButtonFromFourAndTheThankYouButtonBelow) {
    struct Case {
        std::vector<int> taps;
        bool rateBtn, thankYouBtn;
        int lit;  // highlights on after the taps
    };
    // The buttons follow the last tap, while the highlights follow the highest one: taps 4 then 3
    // show the thank-you button, since 3 is below four, yet leave 4 stars lit. Taps 2 then 5 end
    // with the rate button and 5 lit. With no tap neither button shows.
    const Case cases[] = {
        {{}, false, false, 0},    {{4}, true, false, 4},   {{5}, true, false, 5},
        {{1}, false, true, 1},    {{4, 3}, false, true, 4}, {{2, 5}, true, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.taps));
        ServicesRig run;
        run.MakeAll();
        run.rate->Open();
        run.Frame();
        for (int star : c.taps) ASSERT_TRUE(run.ui().Tap("RateStar" + std::to_string(star)));
        run.Frame();
        EXPECT_EQ(run.rate->RateBtn->activeSelf(), c.rateBtn);
        EXPECT_EQ(run.rate->ThankYouBtn->activeSelf(), c.thankYouBtn);
        int lit = 0;
        for (auto& star : run.rate->FillStars) lit += star->activeSelf() ? 1 : 0;
        EXPECT_EQ(lit, c.lit);
    }
}

TEST(RatePage, RatingPaysOnceAndThankingPaysNothingButBothCountAsRated) {
    struct Case {
        const char* how;  // "rate", "thanks", "rate twice", "thanks then rate"
        int rateCoins;
        int wallet;
        std::size_t storePages;
    };
    // Coins go with the first answer only. Rating twice at 50 coins pays 50 but opens the store
    // page twice; thanking first uses up the payment, so the later rating opens the store page and
    // the wallet stays at 0. With 0 coins a rating still counts as rated, but no reward pop-up
    // opens.
    const Case cases[] = {
        {"rate", 0, 0, 1},         {"rate", 50, 50, 1},       {"thanks", 50, 0, 0},
        {"rate twice", 50, 50, 2}, {"thanks then rate", 50, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.rateCoins));
        ServicesRig run;
        run.MakeAll();
        run.manager->RateCoins = c.rateCoins;
        const std::string how = c.how;
        run.rate->Open();
        if (how.starts_with("thanks")) run.rate->ThankYouClick();
        // The name "thanks then rate" matches this condition by its end and the one above by its
        // start, so both clicks run, the second without reopening the page. Plain "thanks" matches
        // only the first.
        if (how.starts_with("rate") || how.ends_with("rate")) run.rate->RateClick();
        if (how == "rate twice") {
            run.rate->Open();
            run.rate->RateClick();
        }
        EXPECT_FALSE(run.rate->isOpen());
        EXPECT_EQ(engine::Preferences::GetString(Keys::IsRated), "true");
        // 1.8 s is just short of the 2 s payment delay; the 0.4 s further down brings the total to
        // 2.2 s, just past it.
        run.RunFor(1.8);
        EXPECT_EQ(run.Wallet(), 0) << "not before 2 s";
        run.RunFor(0.4);
        EXPECT_EQ(run.Wallet(), c.wallet);
        EXPECT_EQ(run.popUp->isOpen(), c.wallet > 0);
        if (c.wallet > 0) {
            EXPECT_EQ(run.popUp->Desc->text, "Thank you for Rating!");
        }
        auto opened = run.Opened();
        EXPECT_EQ(opened.size(), c.storePages);
        for (const auto& url : opened) EXPECT_EQ(url, "market://details?id=" + run.device().packageIdentifier());
    }
}

TEST(RatePage, ARatingGreysOutEveryRateButtonAndStopsTheRatePopUp) {
    ServicesRig run;
    run.MakeAll();
    // The count belongs to the class and not to this page, so the test compares with a starting
    // value instead of expecting an absolute number.
    const std::size_t subscribersBefore = RatePage::RateSuccessSubscribers();
    auto makeButton = [&](const char* name) {
        engine::GameObject* g = run.world.CreateGameObject(name);
        auto* b = g->AddComponent<engine::ui::Button>();
        g->AddComponent<RateBtnHandler>();
        return b;
    };
    engine::ui::Button* menuBtn = makeButton("MenuRateBtn");
    engine::ui::Button* lcBtn = makeButton("LCRateBtn");
    // The handlers need a frame to start before they can react to clicks or to a rating.
    run.Frame();
    EXPECT_TRUE(menuBtn->interactable);
    menuBtn->onClick.Invoke();
    EXPECT_TRUE(run.rate->isOpen()) << "the button opens the rate page";

    // Level 2 is on both lists, so a blocked rate page leaves the share page to open, and the test
    // can tell this from no pop-up at all.
    run.manager->RatingPopInLevels = {2};
    run.manager->SharingPopInLevels = {2};
    // Thanking is enough to count as rated; the buttons grey out at once, with no frame in
    // between.
    run.rate->ThankYouClick();
    EXPECT_FALSE(menuBtn->interactable);
    EXPECT_FALSE(lcBtn->interactable);

    EXPECT_TRUE(run.manager->CheckAndDisplayPopUp(2));
    run.RunFor(1.2);
    EXPECT_FALSE(run.rate->isOpen());
    EXPECT_TRUE(run.share->isOpen()) << "the share pop-up comes next";

    // A button that starts after the rating is greyed out from the start and does nothing.
    engine::ui::Button* later = makeButton("LaterRateBtn");
    run.Frame();
    EXPECT_FALSE(later->interactable);
    run.world.Destroy(lcBtn->gameObject());
    run.Frame();
    // Three handlers were made and one was destroyed, so 3 - 1 = 2 remain. The late button is
    // among them: it subscribes although the rating had already happened.
    EXPECT_EQ(RatePage::RateSuccessSubscribers(), subscribersBefore + 2) << "a destroyed button unsubscribes";
}

TEST(PopUpPages, EmptyDescriptionsKeepTheScenesText) {
    ServicesRig run;
    run.MakeAll();
    // Taken before the first Open, because Open is the step that may replace the text.
    const std::string rateText = run.rate->Desc->text, shareText = run.share->Desc->text;
    run.manager->RateDesc = "";
    run.manager->ShareDesc = "";
    run.rate->Open();
    run.share->Open();
    EXPECT_EQ(run.rate->Desc->text, rateText);
    EXPECT_EQ(run.share->Desc->text, shareText);
    run.manager->RateDesc = "Rate us!";
    run.manager->ShareDesc = "Tell a friend!";
    // Opening a page that is already open applies the description again, so no close is needed in
    // between.
    run.rate->Open();
    run.share->Open();
    EXPECT_EQ(run.rate->Desc->text, "Rate us!");
    EXPECT_EQ(run.share->Desc->text, "Tell a friend!");
}

TEST(SharePage, TheCloseButtonGrowsInAndSharingPaysTheShareCoinsOnly) {
    ServicesRig run;
    run.MakeAll();
    run.manager->ShareCoins = 80;
    run.share->Open();
    // Right after Open, with no frame run, the panel is still at its starting height of 1000.
    EXPECT_NEAR(run.share->PopUp->transform()->localPosition().y, 1000, 1e-3);
    run.RunFor(2.4);
    EXPECT_NEAR(run.share->CloseBtn->transform()->localScale().x, 0, 1e-3) << "waits 2.5 s";
    // 2.4 + 0.8 = 3.2 s after opening. Growth starts at 2.5 s, so it has to finish within 0.7 s.
    run.RunFor(0.8);
    EXPECT_NEAR(run.share->CloseBtn->transform()->localScale().x, 1, 1e-2);
    ASSERT_TRUE(run.ui().Tap("ShareBtn"));
    run.Frame();
    EXPECT_FALSE(run.share->isOpen());
    EXPECT_EQ(engine::Preferences::GetString(Keys::IsFBShared), "true");
    // Sharing also puts the share link on the clipboard.
    EXPECT_EQ(run.device().clipboardText(), run.manager->ShareUrl);
    run.RunFor(2.5);
    EXPECT_EQ(run.Wallet(), 80);
}

TEST(WelcomeGift, OnlyTheVeryFirstStartGivesItAndClaimingGoesOnToTheMenu) {
    // Declared outside the block so that the directory outlives both rigs. The block ends the
    // first run before the second one opens the same preferences.
    TempDir dir;
    {
        ServicesRig run(dir.Prefs());
        run.UseScenes();
        run.manager = nullptr;
        run.MakeAll(true);
        EXPECT_TRUE(run.gift->isOpen());
        run.RunFor(10);
        EXPECT_FALSE(run.InMenu()) << "the page waits for the player";
        ASSERT_TRUE(run.ui().Tap("WelcomeGiftClaim"));
        run.Frame();
        EXPECT_FALSE(run.gift->isOpen());
        EXPECT_EQ(run.Wallet(), run.manager->WelcomeGiftReward);
        EXPECT_FALSE(run.popUp->isOpen()) << "no reward pop-up for the gift";
        // Only after the claim does the start go on; the 10 s wait above shows that time alone
        // does not move it.
        run.RunFor(8.2);
        EXPECT_TRUE(run.InMenu());
    }
    ServicesRig later(dir.Prefs());
    later.UseScenes();
    later.MakeAll(true);
    EXPECT_FALSE(later.gift->isOpen());
    // The wallet is stored too, so it holds exactly one gift: a second payment would show here as
    // double the amount.
    EXPECT_EQ(later.Wallet(), later.manager->WelcomeGiftReward);
}

TEST(WelcomeGift, ItsLinksOpenTheConfiguredPagesAndQuitEndsTheApp) {
    ServicesRig run;
    run.MakeAll();
    run.gift->OpenTermsOfUse();
    run.gift->OpenPrivacyPolicy();
    // Compares the order as well: the terms link was opened first, then the privacy link, both
    // read from the device settings.
    EXPECT_EQ(run.Opened(), (std::vector<std::string>{run.device().Setting("termsOfUseUrl"),
                                                      run.device().Setting("privacyPolicyUrl")}));
    run.gift->QuitApp();
    EXPECT_TRUE(run.device().quitRequested());
}

TEST(MenuAd, OpensOncePerRunAfterItsDelayFadingInWithTheCloseButtonGrowing) {
    ServicesRig run;
    run.UseScenes();
    // With the gift marked as received, the start does not stop at the welcome page and the menu
    // is reached within the short wait below.
    engine::Preferences::SetString(Keys::IsGotWelcomeGift, "true");
    run.MakeFramework(true, false);
    run.manager->menuAdImg = std::make_shared<engine::Texture>();
    run.menuAd = run.Page<MenuAdPage>("MenuAdPage");
    run.Frame();
    run.RunFor(0.2);
    ASSERT_TRUE(run.InMenu());
    // Sets the picture at once, but the page itself opens only after the delay, within the next
    // second.
    run.menuAd->SetMenuAdTexture();
    EXPECT_EQ(run.menuAd->MenuAdImg->texture, run.manager->menuAdImg);
    EXPECT_FALSE(run.menuAd->isOpen()) << "after menuAdDelay";
    run.RunFor(1.0);
    ASSERT_TRUE(run.menuAd->isOpen());
    // The fade goes on while the game's time stands still.
    const float openedAt = run.menuAd->pictureOpacity();
    // Makes sure the fade has only begun, which leaves room for the 0.5 step measured next.
    EXPECT_LT(openedAt, 0.25f);
    engine::Time::SetTimeScale(0);
    run.RunFor(0.5);
    // Half a second adds half the opacity, so a full fade takes about 1 s of real time even at
    // time scale 0.
    EXPECT_NEAR(run.menuAd->pictureOpacity() - openedAt, 0.5f, 0.05f);
    run.RunFor(0.6);
    // The 0.5 s and 0.6 s together exceed the fade, and the opacity stops at exactly 1.
    EXPECT_FLOAT_EQ(run.menuAd->pictureOpacity(), 1);
    EXPECT_NEAR(run.menuAd->CloseBtn->transform()->localScale().x, 0, 1e-3) << "the tween waits with the game";
    engine::Time::SetTimeScale(1);
    // The opacity was below 0.25 when time stopped, so less than about 0.25 s of the button's
    // delay had passed. Adding 2.2 s gives at most 2.45 s, still under 2.5 s. A longer wait here
    // could let the growth begin.
    run.RunFor(2.2);
    EXPECT_NEAR(run.menuAd->CloseBtn->transform()->localScale().x, 0, 1e-3) << "2.5 s delay";
    run.RunFor(0.8);
    EXPECT_NEAR(run.menuAd->CloseBtn->transform()->localScale().x, 1, 1e-2);

    // The link is set while the page is already open, so it has to be read at the tap and not at
    // opening.
    run.manager->MenuAdLinkTo = "market://details?id=com.halvorn.other";
    ASSERT_TRUE(run.ui().Tap("MenuAdImg"));
    run.Frame();
    EXPECT_FALSE(run.menuAd->isOpen());
    EXPECT_EQ(run.Opened(), std::vector<std::string>{"market://details?id=com.halvorn.other"});

    run.world.scenes().LoadScene("Menu");
    run.RunFor(2);
    EXPECT_FALSE(run.menuAd->isOpen()) << "once per run";
}

TEST(MoreGamesStrip, EachOpeningShowsTheNextEntryAndRemembersIt) {
    struct Case {
        int stored;  // -99: no key
        int count;
        int shown;
    };
    // The next entry is the stored index plus one, starting again at 0 past the end: stored 2 of 4
    // shows 3, stored 3 of 4 shows 0. A missing key, -1 and an index beyond the list, such as 7 of
    // 4, also give 0, and a list of one keeps showing its single entry.
    const Case cases[] = {{2, 4, 3}, {3, 4, 0}, {-99, 4, 0}, {-1, 4, 0}, {0, 1, 0}, {7, 4, 0}, {1, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " of " + std::to_string(c.count));
        ServicesRig run;
        run.MakeAll();
        if (c.stored != -99) engine::Preferences::SetInt(Keys::LastShownMGIndex, c.stored);
        for (int i = 0; i < c.count; ++i) {
            run.manager->MgImgList.push_back(std::make_shared<engine::Texture>());
            run.manager->MgLinkToList.push_back("market://details?id=game" + std::to_string(i));
        }
        // The picture and link lists are filled first, because the strip is built for that many
        // entries.
        run.moreGames->CreateMGList(c.count);
        run.manager->ShowLCMoreGames();
        EXPECT_TRUE(run.moreGames->isOpen());
        EXPECT_EQ(run.moreGames->shownEntry(), c.shown);
        // The index is stored on opening, so the strip need not be closed or tapped for the next
        // opening to advance.
        EXPECT_EQ(engine::Preferences::GetInt(Keys::LastShownMGIndex), c.shown);
    }
}

TEST(MoreGamesStrip, CyclesAcrossRunsAndOpensTheStoreLinkOfItsEntry) {
    TempDir dir;
    // Used in both runs, because the pictures and links are set up anew each time while the index
    // comes from the preferences.
    auto fill = [](ServicesRig& run) {
        for (int i = 0; i < 3; ++i) {
            run.manager->MgImgList.push_back(std::make_shared<engine::Texture>());
            run.manager->MgLinkToList.push_back("market://details?id=game" + std::to_string(i));
        }
        run.moreGames->CreateMGList(3);
    };
    {
        ServicesRig run(dir.Prefs());
        run.MakeAll();
        run.manager->ShowLCMoreGames();
        EXPECT_FALSE(run.moreGames->isOpen()) << "no pictures: the strip never opens";
        fill(run);
        run.manager->ShowLCMoreGames();
        // The opening without pictures did not count: had it stored index 0, this one would show
        // entry 1.
        EXPECT_EQ(run.moreGames->shownEntry(), 0);
        run.manager->HideLCMoreGames();
        EXPECT_FALSE(run.moreGames->isOpen());
        run.manager->ShowLCMoreGames();
        EXPECT_EQ(run.moreGames->shownEntry(), 1);
        run.Frame();
        ASSERT_TRUE(run.ui().Tap("MGEntry1"));
        run.Frame();
        EXPECT_EQ(run.Opened(), std::vector<std::string>{"market://details?id=game1"});
    }
    ServicesRig later(dir.Prefs());
    later.MakeAll();
    fill(later);
    later.manager->ShowLCMoreGames();
    // The first run ended on entry 1, so the new run goes on with 2 instead of starting over.
    EXPECT_EQ(later.moreGames->shownEntry(), 2);
}

TEST(WebViews, TheBackKeyClosesAViewOrElseOpensTheExitView) {
    ServicesRig run;
    run.MakeAll();
    run.manager->MgLink = "https://halvorn.example/more";
    run.manager->ExitLink = "https://halvorn.example/exit";
    EXPECT_TRUE(run.bridge().toastReady());
    run.manager->ShowMoreGames();
    EXPECT_EQ(run.bridge().shownLink(), "https://halvorn.example/more");
    struct Step {
        bool webView, exitView;
        const char* shown;
    };
    // The first press closes the more-games view, the second opens the exit view, the third closes
    // that and the fourth opens it again. The last step matters for the rest of the test, which
    // taps the quit button of the open exit view.
    const Step steps[] = {{false, false, ""}, {false, true, "https://halvorn.example/exit"}, {false, false, ""},
                          {false, true, "https://halvorn.example/exit"}};
    for (const auto& s : steps) {
        run.webView->BackPressedAction();
        run.Frame();
        EXPECT_EQ(run.webView->showWebView, s.webView);
        EXPECT_EQ(run.webView->showExitView, s.exitView);
        EXPECT_EQ(run.bridge().shownLink(), s.shown);
    }
    ASSERT_TRUE(run.ui().Tap(engine::LocalWebViewBridge::kQuitName));
    // Two frames leave time for the tap and then for the bridge's callback to the page.
    run.Frame();
    run.Frame();
    EXPECT_TRUE(run.Logged("----------ExitApp---"));
    EXPECT_TRUE(run.device().quitRequested());
}

TEST(WebViews, TheMoreGamesViewShowsTheConfiguredGamesAndItsButtonsCallBack) {
    ServicesRig run;
    run.MakeAll();
    run.manager->MgLink = "https://halvorn.example/more";
    run.manager->MgImgList = {std::make_shared<engine::Texture>(), std::make_shared<engine::Texture>()};
    // The links take two forms on purpose. From the second, a web address with a further
    // parameter, only the value of id is kept: com.halvorn.b, without the part from the ampersand
    // on. It is then opened as a market link.
    run.manager->MgLinkToList = {"market://details?id=com.halvorn.a", "https://store.example/details?id=com.halvorn.b&hl=en"};
    run.manager->ShowMoreGames();
    run.Frame();
    // Entry numbers start at 0, so this is the second link in the list.
    ASSERT_TRUE(run.ui().Tap("WebViewEntry1"));
    run.Frame();
    run.Frame();
    EXPECT_TRUE(run.Logged("---------- OpenLink=com.halvorn.b"));
    EXPECT_EQ(run.Opened(), std::vector<std::string>{"market://details?id=com.halvorn.b"});

    ASSERT_TRUE(run.ui().Tap(engine::LocalWebViewBridge::kCloseName));
    run.Frame();
    run.Frame();
    EXPECT_FALSE(run.webView->showWebView) << "the hide notification clears the flag";
    EXPECT_EQ(run.bridge().shownLink(), "");

    run.manager->ShowToast("hello");
    run.webView->ShowToastMsg("from the bridge");
    EXPECT_TRUE(run.Logged("toast: from the bridge"));
}

}  // namespace ServicesTest
