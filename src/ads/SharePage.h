#pragma once
// The share pop-up: shares the game's link and pays the share coins. Its close
// button grows in after 2.5 s. Builds its own panel when the scene gives none.

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Ads {

class SharePage : public engine::Behaviour {
public:
    static SharePage* instance;

    engine::Ref<engine::GameObject> PopUp, CloseBtn, ShareBtn;
    engine::Ref<engine::ui::Text> Desc;

    void Awake() override;
    void OnDestroy() override;

    void Open();
    void Close();
    void ShareClick();

    bool isOpen() const;

private:
    void BuildPanel();
    void WireButtons();
};

}  // namespace Halvorn::Ads
