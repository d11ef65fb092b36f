#pragma once
// The framework's sample level selection, on the samples' own coin count "MyCoins".

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Ads {

class LevelSelectionSample : public engine::Behaviour {
public:
    static LevelSelectionSample* instance;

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
