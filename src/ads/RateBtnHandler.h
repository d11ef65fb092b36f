#pragma once
// Sits on a rate button: opens the rate page, and greys the button out once
// the game is rated (at start, and as soon as a rating finishes elsewhere).

#include "engine/object.h"

namespace Halvorn::Ads {

class RateBtnHandler : public engine::Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void RateClicked();
    void SuccessCallBack();

private:
    int subscription_ = 0;
};

}  // namespace Halvorn::Ads
