#pragma once
// The framework's sample garage, on the samples' own coin count "MyCoins".

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Ads {

class UpgradeSample : public engine::Behaviour {
public:
    static UpgradeSample* instance;

    engine::Ref<engine::ui::Text> CoinsTxt;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void AddCoins(int value);
    void RefreshCoins();

private:
    void Build();
};

}  // namespace Halvorn::Ads
