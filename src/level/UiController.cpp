#include "level/UiController.h"

#include "engine/serialize.h"

namespace Halvorn::Track {

namespace {
const auto registration = engine::RegisterComponent<UiController>("UiController")
                              .Field("aiPopUp", &UiController::aiPopUp)
                              .Field("turningPopUp", &UiController::turningPopUp)
                              .Field("takeLeftObj", &UiController::takeLeftObj)
                              .Field("TakeRightObj", &UiController::TakeRightObj);
}

}  // namespace Halvorn::Track
