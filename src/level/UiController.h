#pragma once
// The in-level HUD's controller: the pop-ups and turn arrows that the cart
// triggers show. (The HUD buttons and the driver stick build on these fields.)

#include "engine/object.h"

namespace Halvorn::Track {

class UiController : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> aiPopUp;       // warning: an AI tram is coming
    engine::Ref<engine::GameObject> turningPopUp;  // warning: a sharp turn
    engine::Ref<engine::GameObject> takeLeftObj;   // turn arrow, left
    engine::Ref<engine::GameObject> TakeRightObj;  // turn arrow, right
};

}  // namespace Halvorn::Track
