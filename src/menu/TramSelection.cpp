/*
 * Keeps one index, indx, and redraws the page around it: stepping moves the index within the tram
 * list, and CheckIndex then shows the matching model, name, cost and buttons. The balance, the
 * unlocks and the chosen tram are kept in preferences, so buying or selecting writes there and the
 * widgets are updated to match. Buying takes two presses: buyBtn opens the panel, and the coin
 * button makes the payment.
 */
#include "menu/TramSelection.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/AdHooks.h"
#include "menu/MainMenu.h"
#include "menu/MenuWiring.h"
#include "menu/PrefKeys.h"
#include "menu/SceneNames.h"

#include <algorithm>

namespace Halvorn::Track {

using engine::Preferences;

// Null until a page's Awake has run and again after that page is destroyed, so users must check
// it.
TramSelection* TramSelection::_instance = nullptr;

void TramSelection::Awake() {
    _instance = this;
    ShowBalance(Preferences::GetInt(PrefKeys::TotalMoney));
    // Tram 0 is stored as unlocked at each Awake, so it needs no purchase. CheckIndex also treats
    // index 0 as owned by itself, while ContinueToGame and CheckBuyIndex go by Progress alone.
    Preferences::SetString(PrefKeys::TramUnlocked(0), PrefKeys::Unlocked);
    ShowOnly(allTrams, indx);
    ShowOnly(allTramNames, indx);
    engine::GameObject* page = gameObject();
    MenuWiring::OnClick(page, "nextTramBtn", [this] { OnNext(); });
    MenuWiring::OnClick(page, "prevTramBtn", [this] { OnPrev(); });
    MenuWiring::OnClick(page, "continueBtn", [this] { ContinueToGame(); });
    MenuWiring::OnClick(page, "buyWithCoinsBtn", [this] { CheckBuyIndex("buyWithCoinsBtn"); });
    MenuWiring::OnClick(page, "closePanelBtn", [this] { ClosePanel(); });
    MenuWiring::OnClick(buyBtn, [this] { CheckBuyIndex("buyBtn"); });
    CheckIndex();
}

// Coins may have changed while the page was hidden, so the balance is read again each time it is
// enabled.
void TramSelection::OnEnable() { ShowBalance(Preferences::GetInt(PrefKeys::TotalMoney)); }

void TramSelection::OnDestroy() {
    // Cleared only if it still points here, so an old page being destroyed does not wipe out a
    // newer one whose Awake has already run.
    if (_instance == this) _instance = nullptr;
}

void TramSelection::OnNext() {
    // With 5 trams the index stops at 4 and does not wrap. The inner max keeps the bound at 0 for
    // an empty list, where it would otherwise be -1.
    indx = std::min(indx + 1, std::max(0, tramCount() - 1));
    CheckIndex();
}

void TramSelection::OnPrev() {
    indx = std::max(indx - 1, 0);
    CheckIndex();
}

void TramSelection::CheckIndex() {
    engine::Log::Info("indx {}", indx);
    ShowOnly(allTrams, indx);
    ShowOnly(allTramNames, indx);
    if (coinIcon) coinIcon->SetActive(true);
    if (fbIcon) fbIcon->SetActive(false);
    if (shareBtn) shareBtn->SetActive(false);
    // Index 0 counts as owned without asking Progress, and its cost reads "Free" even if costs
    // holds a number for it.
    const bool owned = indx == 0 || Progress::IsTramOwned(indx);
    if (costText) costText->text = indx == 0 ? "Free" : owned ? "Owned" : std::to_string(CostOf(indx));
    if (costPatch) costPatch->SetActive(!owned);
    // For an owned tram the button is relabelled and hidden, leaving the start button to choose
    // it.
    SetBuyButton(owned ? "SELECT" : "BUY", !owned);
    ShowDriveLock(!owned);
}

// The sound and the ad request come before the ownership test, so they happen for a locked tram
// too. Only an owned tram is stored as current and leads on to the level page.
void TramSelection::ContinueToGame() {
    if (MainMenu::_instance) MainMenu::_instance->PlayBtnSound();
    AdHooks::RunActions("RequestNewAd", 1, 0);
    if (!Progress::IsTramOwned(indx)) {
        engine::Log::Info("Locked");
        return;
    }
    Preferences::SetInt(PrefKeys::CurrentTram, indx);
    engine::Log::Info("tram {} chosen", indx);
    if (MainMenu::_instance) MainMenu::_instance->ShowLevelSelection();
}

// Both buying buttons share this handler, and the name decides the path: "buyBtn" opens the panel
// or, for an owned tram, starts the level; another name goes on to the payment.
void TramSelection::CheckBuyIndex(const std::string& buttonName) {
    engine::Log::Info("checkIndex is {}", indx);
    const bool owned = Progress::IsTramOwned(indx);
    if (buttonName == "buyBtn") {
        engine::Log::Info("show pop up");
        ShowOnly(allTramIcons, indx);
        if (owned) {
            engine::Log::Info("select current tram and continue to game");
            Preferences::SetInt(PrefKeys::CurrentTram, indx);
            world().scenes().LoadScene(SceneNames::Loading);
            // The scene loaded is the Loading one; the level itself is named in nextlevel, so a
            // selected level of 3 puts "Level3" there.
            Loading::nextlevel = SceneNames::Level(MainMenu::selectedLevel);
        } else if (buyPanel) {
            buyPanel->SetActive(true);
        }
        return;
    }
    int money = Preferences::GetInt(PrefKeys::TotalMoney);
    // Having exactly the price is enough: 500 coins against a cost of 500 buys the tram and leaves
    // 0. An owned tram is not charged again.
    if (owned || money < CostOf(indx)) return;
    engine::Log::Info("buy this tram");
    money -= CostOf(indx);
    Preferences::SetInt(PrefKeys::TotalMoney, money);
    ShowBalance(money);
    // The main menu shows the balance in a text of its own, so both texts are updated.
    if (MainMenu::_instance && MainMenu::_instance->costText)
        MainMenu::_instance->costText->text = std::to_string(money);
    Preferences::SetString(PrefKeys::TramUnlocked(indx), PrefKeys::Unlocked);
    // A bought tram is chosen at once. The widgets below are then set directly to what CheckIndex
    // shows for an owned tram.
    Preferences::SetInt(PrefKeys::CurrentTram, indx);
    if (costPatch) costPatch->SetActive(false);
    if (costText) costText->text = "Owned";
    SetBuyButton("SELECT", false);
    ShowDriveLock(false);
    ClosePanel();
}

void TramSelection::ClosePanel() {
    if (buyPanel) buyPanel->SetActive(false);
}

// Tram 1 is the one unlocked and chosen, whichever tram is on show; the lock on the start button
// still follows the shown one.
void TramSelection::ShareOnFb() {
    AdHooks::FacebookShare(0);
    Preferences::SetString(PrefKeys::TramUnlocked(1), PrefKeys::Unlocked);
    if (shareBtn) shareBtn->SetActive(false);
    SetBuyButton("SELECT", false);
    ShowDriveLock(!Progress::IsTramOwned(indx));
    Preferences::SetInt(PrefKeys::CurrentTram, 1);
}

// An index outside the list hides all its objects. Unset entries are skipped but keep their place
// in the numbering.
void TramSelection::ShowOnly(std::vector<engine::Ref<engine::GameObject>>& list, int index) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]) list[i]->SetActive(static_cast<int>(i) == index);
}

void TramSelection::SetBuyButton(const char* label, bool shown) {
    if (!buyBtn) return;
    if (auto* text = buyBtn->GetComponentInChildren<engine::ui::Text>(true)) text->text = label;
    buyBtn->SetActive(shown);
}

// The start button still takes a press on a tram not owned (it says why it
// refuses), so it shows the lock in its label and colour instead of going dead.
void TramSelection::ShowDriveLock(bool locked) {
    engine::GameObject* drive = MenuWiring::FindChild(gameObject(), "continueBtn");
    if (!drive) return;
    if (auto* text = drive->GetComponentInChildren<engine::ui::Text>(true)) text->text = locked ? "LOCKED" : "DRIVE";
    if (auto* image = drive->GetComponent<engine::ui::Image>()) {
        // The colour is kept once, before the first overwrite. Taken later it could be the locked
        // grey, and unlocking could not bring the real one back.
        if (!driveColourKept_) driveColour_ = image->color, driveColourKept_ = true;
        image->color = locked ? engine::Color{0.32f, 0.33f, 0.36f, 1} : driveColour_;
    }
}

void TramSelection::ShowBalance(int money) {
    if (totalMoneyTxt) totalMoneyTxt->text = std::to_string(money);
}

// If there are fewer costs than trams, those past the end cost 0 instead of reading outside the
// list.
int TramSelection::CostOf(int index) const {
    if (index < 0 || index >= static_cast<int>(costs.size())) return 0;
    return costs[static_cast<size_t>(index)];
}

namespace {
const auto registration = engine::RegisterComponent<TramSelection>("TramSelection")
                              .Field("allTrams", &TramSelection::allTrams)
                              .Field("allTramNames", &TramSelection::allTramNames)
                              .Field("allTramIcons", &TramSelection::allTramIcons)
                              .Field("costs", &TramSelection::costs)
                              .Field("buyBtn", &TramSelection::buyBtn)
                              .Field("shareBtn", &TramSelection::shareBtn)
                              .Field("fbIcon", &TramSelection::fbIcon)
                              .Field("coinIcon", &TramSelection::coinIcon)
                              .Field("costText", &TramSelection::costText)
                              .Field("totalMoneyTxt", &TramSelection::totalMoneyTxt)
                              .Field("costPatch", &TramSelection::costPatch)
                              .Field("buyPanel", &TramSelection::buyPanel)
                              .Field("indx", &TramSelection::indx);
}  // namespace

}  // namespace Halvorn::Track
