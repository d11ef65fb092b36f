#pragma once
// The entrance tweens the framework's pop-up pages share.

#include "engine/object.h"

namespace Halvorn::Ads {

class PopUpTweens {
public:
    // The panel drops from local y 1000 to its place over 0.4 s with a spring.
    static void SlideIn(engine::GameObject* popUp);
    // The close button starts at zero size and grows to full size after `delay`.
    static void GrowCloseButton(engine::GameObject* closeBtn, float time, float delay);
};

}  // namespace Halvorn::Ads
