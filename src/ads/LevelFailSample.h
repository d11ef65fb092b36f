#pragma once
// The sample level-failed page: the level-failed report, back to the menu or retry.

#include "engine/object.h"

namespace Halvorn::Ads {

class LevelFailSample : public engine::Behaviour {
public:
    static LevelFailSample* instance;

    engine::Ref<engine::GameObject> PopUp;

    void Awake() override;
    void OnDestroy() override;

    void Open();
    void CloseClick();
    void RetryClick();

    bool isOpen() const;
};

}  // namespace Halvorn::Ads
