#pragma once
// The framework's sample menu: every call a menu makes, on its own coin count
// "MyCoins", apart from the game's wallet.

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Ads {

class MenuSample : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> CoinsTxt;

    void Awake() override;
    void Start() override;
    void Update() override;

    void PlayClick();
    void WatchVideoClick();
    void RefreshCoins();

private:
    void Build();
};

}  // namespace Halvorn::Ads
