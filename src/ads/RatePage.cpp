/*
 * Runs the rating pop-up and tells the rest of the program when a rating is finished. A star tap
 * decides which of two buttons appears, and that button's click saves the rated flag, notifies the
 * subscribers and closes the page. The subscriber list is static, so others can join or leave it
 * whether or not a page exists. Awake builds the panel if needed, wires the buttons and then hooks
 * Open into the ad manager, in that order, because wiring needs the buttons to be there.
 */
#include "ads/RatePage.h"

#include "ads/AdManager.h"
#include "ads/PopUpTweens.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "engine/uifactory.h"
#include "menu/PrefKeys.h"

#include <map>

namespace Halvorn::Ads {

using namespace engine::ui;
namespace Keys = Track::PrefKeys;

RatePage* RatePage::instance = nullptr;

namespace {

std::map<int, std::function<void()>>& Subscribers() {
    // A local static is constructed on first use, so the map is ready however early the first
    // subscriber arrives.
    static std::map<int, std::function<void()>> subscribers;
    return subscribers;
}
// Counting from 1 leaves 0 free for holders such as RateBtnHandler to mean no subscription.
int nextHandle = 1;

}  // namespace

int RatePage::AddRateSuccessCallBack(std::function<void()> callback) {
    const int handle = nextHandle++;
    Subscribers()[handle] = std::move(callback);
    return handle;
}

// Erasing an unknown handle does nothing, so removing one twice does no harm.
void RatePage::RemoveRateSuccessCallBack(int handle) { Subscribers().erase(handle); }

std::size_t RatePage::RateSuccessSubscribers() { return Subscribers().size(); }

void RatePage::Awake() {
    instance = this;
    if (!PopUp) BuildPanel();
    WireButtons();
    if (auto* manager = AdManager::instance) {
        engine::Ref<RatePage> self(this);
        manager->hooks.showRatePopUp = [self] { if (self) self->Open(); };
    }
    if (PopUp) PopUp->SetActive(false);
}

void RatePage::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void RatePage::BuildPanel() {
    EnsurePopUpCanvas(*this, 55);
    Image* panel = MakePanel(*this, "RatePopUp", Placement::At({0.5f, 0.5f}, {620, 380}), {0.12f, 0.16f, 0.24f, 0.97f});
    PopUp = panel->gameObject();
    MakeText(*panel, "RateTitle", Placement::At({0.5f, 1}, {560, 50}, {0, -12}), "Rate us", 32, {1, 0.85f, 0.2f, 1});
    Desc = MakeText(*panel, "RateDesc", Placement::At({0.5f, 1}, {560, 60}, {0, -70}), "Do you like the game?", 22);
    for (int i = 1; i <= 5; ++i) {
        // Centres the row on the third star: i = 1 gives -200, 3 gives 0 and 5 gives 200. Stars 84
        // wide at steps of 100 leave gaps of 16.
        const float x = (static_cast<float>(i) - 3) * 100;
        Button* star = MakeButton(*panel, "RateStar" + std::to_string(i), Placement::At({0.5f, 0.5f}, {84, 84}, {x, 0}),
                                  "*", {0.3f, 0.3f, 0.35f, 1});
        starButtons_.push_back(star->gameObject());
        Image* fill = MakePanel(*star, "RateStarFill" + std::to_string(i), Placement::Fill(), {1, 0.8f, 0.1f, 1});
        // The fill covers its whole star, so it must let taps through or a lit star could not be
        // pressed again.
        fill->raycastTarget = false;
        FillStars.push_back(fill->gameObject());
    }
    RateBtn = MakeButton(*panel, "RateBtn", Placement::At({0.5f, 0}, {260, 60}, {0, 30}), "Rate", {0.2f, 0.55f, 0.25f, 1})
                  ->gameObject();
    ThankYouBtn = MakeButton(*panel, "RateThankYouBtn", Placement::At({0.5f, 0}, {260, 60}, {0, 30}), "Thank you",
                             {0.25f, 0.4f, 0.6f, 1})
                      ->gameObject();
    CloseBtn = MakeButton(*panel, "RateClose", Placement::At({1, 1}, {56, 56}, {-8, -8}), "X", {0.7f, 0.2f, 0.2f, 1})
                   ->gameObject();
}

void RatePage::WireButtons() {
    for (std::size_t i = 0; i < starButtons_.size(); ++i)
        if (auto* b = starButtons_[i]->GetComponent<Button>()) {
            engine::Ref<RatePage> self(this);
            // The index counts from 0 and the rating from 1, so the first button reports one star.
            const int count = static_cast<int>(i) + 1;
            b->onClick.AddListener([self, count] { if (self) self->StarClick(count); });
        }
    if (RateBtn)
        if (auto* b = RateBtn->GetComponent<Button>()) b->onClick.AddListener(this, &RatePage::RateClick);
    if (ThankYouBtn)
        if (auto* b = ThankYouBtn->GetComponent<Button>()) b->onClick.AddListener(this, &RatePage::ThankYouClick);
    if (CloseBtn)
        if (auto* b = CloseBtn->GetComponent<Button>()) b->onClick.AddListener(this, &RatePage::Close);
}

bool RatePage::isOpen() const { return PopUp && PopUp->activeInHierarchy(); }

void RatePage::Open() {
    if (!PopUp) return;
    PopUp->SetActive(true);
    // Each opening starts unrated: no star is lit and neither button shows until a star is tapped.
    for (auto& star : FillStars)
        if (star) star->SetActive(false);
    if (ThankYouBtn) ThankYouBtn->SetActive(false);
    if (RateBtn) RateBtn->SetActive(false);
    // An empty description from the manager leaves the text already on the panel.
    if (auto* manager = AdManager::instance; manager && Desc && !manager->RateDesc.empty()) Desc->text = manager->RateDesc;
    PopUpTweens::SlideIn(PopUp.get());
}

void RatePage::Close() {
    if (PopUp) PopUp->SetActive(false);
}

void RatePage::StarClick(int StarCount) {
    // Both buttons are hidden first because the player may change the choice: after three stars
    // and then five, the thank-you button has to give way to the rate button.
    if (RateBtn) RateBtn->SetActive(false);
    if (ThankYouBtn) ThankYouBtn->SetActive(false);
    // The second bound guards a panel with fewer fills than stars: a count of 5 with three fills
    // lights just those three.
    for (int i = 0; i < StarCount && i < static_cast<int>(FillStars.size()); ++i)
        if (auto& star = FillStars[static_cast<std::size_t>(i)]) star->SetActive(true);
    if (StarCount >= 4) {
        if (RateBtn) RateBtn->SetActive(true);
    } else if (ThankYouBtn) {
        ThankYouBtn->SetActive(true);
    }
}

void RatePage::RateClick() {
    // The rate coins are paid once, however the page was reached again after a rating.
    const bool firstRating = engine::Preferences::GetString(Keys::IsRated, Keys::False) != Keys::True;
    // This must follow the read above; set earlier, the flag would make every rating look like a
    // repeat and no coins would be paid.
    engine::Preferences::SetString(Keys::IsRated, Keys::True);
    auto& device = world().Get<engine::Device>();
    device.OpenURL(kStoreDetails + device.packageIdentifier());
    if (auto* manager = AdManager::instance; manager && manager->RateCoins > 0 && firstRating)
        manager->AddCoinsWithDelay(2, manager->RateCoins, RewardDescType::Rating);
    // Subscribers are told after the flag is saved, so one that reads it sees the game as rated.
    NotifyRated();
    Close();
}

void RatePage::ThankYouClick() {
    // Saves the same flag as RateClick but opens no store page and pays nothing. A later RateClick
    // finds the flag set and pays no coins either.
    engine::Preferences::SetString(Keys::IsRated, Keys::True);
    NotifyRated();
    Close();
}

void RatePage::NotifyRated() {
    engine::Trace::Note(world(), "rated");
    // A subscriber may unsubscribe while it is told.
    auto subscribers = Subscribers();
    // The loop runs over the copy in order of handle, so the oldest subscription is told first.
    // One removed during the loop is still called in this pass.
    for (auto& [handle, callback] : subscribers)
        if (callback) callback();
}

namespace {
const auto registration = engine::RegisterComponent<RatePage>("RatePage")
                              .Field("PopUp", &RatePage::PopUp)
                              .Field("FillStars", &RatePage::FillStars)
                              .Field("RateBtn", &RatePage::RateBtn)
                              .Field("ThankYouBtn", &RatePage::ThankYouBtn)
                              .Field("Desc", &RatePage::Desc);
}

}  // namespace Halvorn::Ads
