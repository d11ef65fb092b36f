#pragma once
// The in-level HUD's controller: its buttons' operations (camera, music,
// pause, the junction, closing the two help pop-ups) and the pop-ups and turn
// arrows that the cart triggers show. The buttons are the HUD's descendants
// named as SceneVocabulary names them; the controller binds them when it is created.

#include "engine/object.h"

namespace Halvorn::Track {

class SpeedControl;

class UiController : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> cam;           // found by tag when created
    engine::Ref<engine::GameObject> aiPopUp;       // help: an AI tram is ahead
    engine::Ref<engine::GameObject> turningPopUp;  // help: a turn is coming
    engine::Ref<engine::GameObject> takeLeftObj;   // turn arrow, left
    engine::Ref<engine::GameObject> TakeRightObj;  // turn arrow, right
    engine::Ref<engine::GameObject> pausePage;
    // 1: driving view ("mainCameraPos"), 2: driver view ("driverCam").
    int camIndx = 1;

    void Awake() override;

    void CloseAiHelp();
    void CloseTurningHelp();
    void ChangeCam();
    void SwitchMusic();
    void _PauseGame();
    // The first junction: next position, position 0 (left), position 1 (right);
    // only while the throttle controller allows switching.
    void SwitchTrack();
    void SwitchTrack0();
    void SwitchTrack1();

    // The controller on the object tagged "HUD", or none.
    static UiController* Hud();
    // The throttle controller on "Control", or none.
    static SpeedControl* Control();

private:
    void BindButtons();
};

}  // namespace Halvorn::Track
