#pragma once
// The sample pre-failure page: "You Crashed", with a watch-to-continue and a
// continue button; closing it leads to the level-failed page.

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Ads {

class PreLFPage : public engine::Behaviour {
public:
    static PreLFPage* instance;

    engine::Ref<engine::GameObject> PopUp, CloseBtn, WatchToContinueBtn, ContinueBtn;
    engine::Ref<engine::ui::Text> Desc;

    void Awake() override;
    void OnDestroy() override;

    void Open();
    void Hide();
    void CloseClick();

    bool isOpen() const;

private:
    void Build();
};

}  // namespace Halvorn::Ads
