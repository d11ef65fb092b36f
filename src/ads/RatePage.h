#pragma once
// The rate pop-up: five stars; four or five lead to the store page and the
// rate coins, one to three only thank the player. Either way the game counts
// as rated. Builds its own panel when the scene gives none.

#include "engine/object.h"
#include "engine/ui.h"

#include <functional>
#include <vector>

namespace Halvorn::Ads {

class RatePage : public engine::Behaviour {
public:
    static RatePage* instance;

    engine::Ref<engine::GameObject> PopUp;
    std::vector<engine::Ref<engine::GameObject>> FillStars;
    engine::Ref<engine::GameObject> RateBtn, ThankYouBtn, CloseBtn;
    engine::Ref<engine::ui::Text> Desc;

    // Subscribers to a finished rating; Add returns the handle Remove takes.
    static int AddRateSuccessCallBack(std::function<void()> callback);
    static void RemoveRateSuccessCallBack(int handle);
    static std::size_t RateSuccessSubscribers();

    void Awake() override;
    void OnDestroy() override;

    void Open();
    void Close();
    void StarClick(int StarCount);
    void ThankYouClick();
    void RateClick();

    bool isOpen() const;
    static constexpr const char* kStoreDetails = "market://details?id=";

private:
    void BuildPanel();
    void WireButtons();
    void NotifyRated();

    std::vector<engine::Ref<engine::GameObject>> starButtons_;
};

}  // namespace Halvorn::Ads
