/*
 * Walks the garage page as a player does and checks what each press leaves in the preferences, on
 * the labels and in the active scene. Open stores the money, loads the menu, taps through to the
 * garage and keeps the TramSelection it finds there. The tests then mix taps, which pass through
 * the UI and its click lock, with direct calls on that object, which skip both. Ownership, money
 * and the chosen tram are read back from the preference store, so a change that reaches only the
 * screen fails.
 */
#include "MenuFixture.h"

#include "menu/PrefKeys.h"
#include "menu/MenuWiring.h"
#include "menu/TramSelection.h"
#include "tram/TramCatalog.h"
#include "tram/TramLook.h"

#include "engine/mesh.h"

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
using engine::Preferences;

namespace {

class Garage : public MenuFixture {
protected:
    // The money is stored before the menu loads, so the pages find it when they start. The first
    // Settle lets the tap through and the second waits out the lock that this tap's page change
    // starts, so a test's own first tap counts.
    void Open(int money) {
        Preferences::SetInt(PrefKeys::TotalMoney, money);
        LoadMenu();
        Settle();
        ASSERT_TRUE(Tap("playButton"));
        Settle();
        garage = TramSelection::_instance;
        ASSERT_TRUE(garage);
        ASSERT_GE(garage->tramCount(), 2);
    }
    bool BuyButtonShown() { return ui().IsVisible("buyBtn"); }
    // Not owned here. It is taken from TramSelection::_instance after the garage opens and fetched
    // again whenever a test reloads the menu.
    TramSelection* garage = nullptr;
};

}  // namespace

TEST_F(Garage, FreshInstallShowsTheFreeTramAndContinuesWithIt) {
    Open(0);
    // Nothing in the test stores this key, so on an empty store opening the menu and garage has to
    // write it.
    EXPECT_EQ(Preferences::GetString(PrefKeys::TramUnlocked(0)), "unlocked");
    EXPECT_EQ(Text("CostText"), "Free");
    EXPECT_FALSE(BuyButtonShown());
    EXPECT_TRUE(garage->allTrams[0]->activeSelf());
    EXPECT_FALSE(garage->allTrams[1]->activeSelf());
    ASSERT_TRUE(Tap("continueBtn"));
    EXPECT_EQ(Int(PrefKeys::CurrentTram), 0);
    EXPECT_EQ(page(), MainMenu::LevelSelectionPage);
}

TEST_F(Garage, BrowsingStopsAtBothEnds) {
    Open(0);
    garage->OnPrev();
    EXPECT_EQ(garage->indx, 0);
    // Two calls more than there are trams. With three trams, two of the five calls reach the last
    // one and three push against the end.
    for (int i = 0; i < garage->tramCount() + 2; ++i) garage->OnNext();
    EXPECT_EQ(garage->indx, garage->tramCount() - 1);
    EXPECT_TRUE(garage->allTrams.back()->activeSelf());
    EXPECT_FALSE(garage->allTrams.front()->activeSelf());
    EXPECT_TRUE(BuyButtonShown()) << "the last tram is not owned";
    EXPECT_EQ(Text("CostText"), std::to_string(garage->costs.back()));
}

TEST_F(Garage, BuyingWithCoins) {
    const struct {
        // Money relative to the price of the second tram, so the cases hold at any price. At 150
        // they give 150, 149 and 650 coins: bought with 0 left, refused, bought with 500 left.
        int moneyMinusPrice;
        bool bought;
    } cases[] = {{0, true}, {-1, false}, {500, true}};
    for (auto c : cases) {
        // The menu is loaded anew for each case on an empty store; otherwise the tram bought in
        // the first case would still be owned in the second.
        MainMenu::ResetStatics();
        Preferences::Install(engine::PreferenceStore::OpenInMemory());
        Preferences::SetInt(PrefKeys::TotalMoney, 1);
        LoadMenu();
        int price = 0;
        {
            Settle();
            ASSERT_TRUE(Tap("playButton"));
            Settle();
            garage = TramSelection::_instance;
            price = garage->costs.at(1);
            // The price is known only once the garage exists, so the real amount replaces the 1
            // coin here. The purchase must therefore go by the stored money at the press, not by
            // what was there at load.
            Preferences::SetInt(PrefKeys::TotalMoney, price + c.moneyMinusPrice);
        }
        ASSERT_TRUE(Tap("nextTramBtn"));
        ASSERT_TRUE(Tap("buyBtn"));
        ASSERT_TRUE(ui().IsVisible("BuyPanel"));
        ASSERT_TRUE(Tap("buyWithCoinsBtn"));
        const int money = price + c.moneyMinusPrice;
        if (c.bought) {
            EXPECT_EQ(Int(PrefKeys::TotalMoney), money - price);
            EXPECT_TRUE(Progress::IsTramOwned(1));
            EXPECT_EQ(Int(PrefKeys::CurrentTram), 1) << "chosen before continuing";
            EXPECT_EQ(Text("CostText"), "Owned");
            EXPECT_FALSE(BuyButtonShown());
            EXPECT_FALSE(ui().IsVisible("BuyPanel"));
            EXPECT_EQ(Text("GarageMoneyText"), std::to_string(money - price));
            // The menu has a money label of its own beside the garage's, and both must follow the
            // purchase.
            EXPECT_EQ(menu().costText->text, std::to_string(money - price));
            EXPECT_EQ(Text("continueBtn"), "DRIVE") << "the bought tram is no longer locked";
        } else {
            EXPECT_EQ(Int(PrefKeys::TotalMoney), money);
            EXPECT_FALSE(Progress::IsTramOwned(1));
            EXPECT_EQ(Int(PrefKeys::CurrentTram), 0);
            EXPECT_TRUE(ui().IsVisible("BuyPanel")) << "the panel stays open";
            EXPECT_EQ(Text("continueBtn"), "LOCKED");
        }
    }
}

TEST_F(Garage, ATramNotOwnedCannotBeTakenIntoALevel) {
    Open(0);
    EXPECT_EQ(Text("continueBtn"), "DRIVE");
    ASSERT_TRUE(Tap("nextTramBtn"));
    EXPECT_EQ(Text("continueBtn"), "LOCKED");
    // The tap itself succeeds, as the button still takes presses on a locked tram. The refusal
    // shows in the log, the unchanged page and the unchanged CurrentTram.
    ASSERT_TRUE(Tap("continueBtn"));
    EXPECT_TRUE(log->Contains("Locked"));
    EXPECT_EQ(page(), MainMenu::TramSelectionPage);
    EXPECT_EQ(Int(PrefKeys::CurrentTram), 0);
    ASSERT_TRUE(Tap("prevTramBtn"));
    EXPECT_EQ(Text("continueBtn"), "DRIVE");
}

TEST_F(Garage, BuyButtonOnAnOwnedTramStartsTheChosenLevel) {
    Preferences::SetString(PrefKeys::TramUnlocked(1), "unlocked");
    Open(0);
    MainMenu::selectedLevel = 1;
    // An owned tram hides the buy button, so no tap can reach it. The index is set by hand and the
    // handler is called with the button's name.
    garage->indx = 1;
    garage->CheckBuyIndex("buyBtn");
    Run(kDt);
    EXPECT_EQ(Int(PrefKeys::CurrentTram), 1);
    EXPECT_EQ(Scene(), SceneNames::Loading);
    EXPECT_EQ(Loading::nextlevel, "Level1");
}

TEST_F(Garage, EachTramIsShownAsItsOwnCatalogueBody) {
    Open(0);
    const auto& catalogue = TramCatalog();
    // Garage and catalogue are compared by position below, so they must have the same length and
    // order.
    ASSERT_EQ(garage->tramCount(), static_cast<int>(catalogue.size()));
    for (int i = 0; i < garage->tramCount(); ++i) {
        SCOPED_TRACE(i);
        engine::GameObject* tram = garage->allTrams[static_cast<size_t>(i)].get();
        ASSERT_TRUE(tram->activeSelf()) << "browsing shows the tram";
        auto* look = MenuWiring::FindChild(tram, "Body")->GetComponent<TramLook>();
        ASSERT_TRUE(look);
        EXPECT_EQ(look->shape, static_cast<int>(catalogue[static_cast<size_t>(i)].shape));
        EXPECT_EQ(look->body.r, catalogue[static_cast<size_t>(i)].body.r);
        EXPECT_EQ(look->wheels.size(), 8u);
        for (const char* part : {"Shell", "Glass", "Roof", "Pantograph", "Bogies"})
            EXPECT_TRUE(MenuWiring::FindChild(tram, part)) << part;
        EXPECT_TRUE(look->wheels[0]->GetComponent<engine::MeshFilter>());
        // On the last pass there is no next tram and the index stays where it is.
        garage->OnNext();
    }
}
