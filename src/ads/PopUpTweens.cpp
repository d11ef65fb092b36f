/*
 * Each tween runs from an offset pose to the pose set just before it, so that pose must be set
 * first.
 */
#include "ads/PopUpTweens.h"

#include "engine/transform.h"
#include "engine/tween.h"

namespace Halvorn::Ads {

void PopUpTweens::SlideIn(engine::GameObject* popUp) {
    if (!popUp) return;
    popUp->transform()->SetLocalPosition({0, 0, 0});
    engine::Tween::MoveFrom(popUp, {{"y", 1000}, {"time", 0.4f}, {"islocal", true}, {"easetype", "spring"}});
}

void PopUpTweens::GrowCloseButton(engine::GameObject* closeBtn, float time, float delay) {
    if (!closeBtn) return;
    // A tween left from an earlier opening would otherwise keep changing the scale reset below.
    engine::Tween::Stop(closeBtn);
    closeBtn->transform()->SetLocalScale({1, 1, 1});
    engine::Tween::ScaleFrom(closeBtn, {{"x", 0}, {"y", 0}, {"time", time}, {"delay", delay}, {"easetype", "spring"}});
}

}  // namespace Halvorn::Ads
