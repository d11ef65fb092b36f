#pragma once
// The exit pop-up that the back key opens on the menu page: quit or stay.
// With the network reachable and an exit link configured, the back press
// goes to the web exit page instead.

#include "engine/object.h"

namespace Halvorn::Track {

class ExitPopUp : public engine::Behaviour {
public:
    static ExitPopUp* instance;

    engine::Ref<engine::GameObject> ExitInNoNet;
    engine::Ref<engine::GameObject> PopUp;
    engine::Ref<engine::GameObject> YesBtn;
    engine::Ref<engine::GameObject> NoBtn;
    bool isNativeExtiOpened = false;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // What one back press does.
    void BackPressed();
    void YesClick();
    void NoClick();

private:
    void Open();
};

}  // namespace Halvorn::Track
