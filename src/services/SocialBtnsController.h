#pragma once
// A strip that shows one follow button at a time, with its coin amount,
// rotating through the social services the player has not followed yet.
// Builds its own strip when the scene gives none.

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Services {

class SocialBtnsController : public engine::Behaviour {
public:
    static SocialBtnsController* instance;
    static constexpr int kServiceCount = 4;  // 0 Facebook, 1 YouTube, 2 Twitter, 3 Instagram

    engine::Ref<engine::GameObject> Strip;
    engine::Ref<engine::ui::Button> FacebookBtn, YoutubeBtn, TwitterBtn, InstagramBtn;
    engine::Ref<engine::ui::Text> FBCoinsTxt, YoutubeCoinsTxt, TwitterCoinsTxt, InstagramCoinsTxt;
    int FBRewardCoins = 100, YoutubeRewardCoins = 100, TwitterRewardCoins = 100, InstagramRewardCoins = 100;

    void Awake() override;
    void OnDestroy() override;

    void Open();
    void Close();
    void hideAllBtns();
    void GetBtnDisplay();
    void FacebookBtnClick();
    void YoutubeBtnClick();
    void TwitterBtnClick();
    void InstagramBtnClick();

    bool isOpen() const;
    // The service whose button is up, or -1.
    int shownService() const;
    bool isFoundPossibility() const { return IsFoundPossibility; }

private:
    void BuildStrip();
    void WireButtons();
    engine::ui::Button* ButtonOf(int service) const;
    static bool Used(int service);

    int BtnType = 0;
    bool IsFoundPossibility = false;
};

}  // namespace Halvorn::Services
