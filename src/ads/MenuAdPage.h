#pragma once
// The full-screen picture advertising another game, shown once per run when
// the menu first opens; tapping it opens its link. Builds its own page when
// the scene gives none.

#include "engine/object.h"
#include "engine/texture.h"
#include "engine/ui.h"

#include <memory>

namespace Halvorn::Ads {

class MenuAdPage : public engine::Behaviour {
public:
    static MenuAdPage* instance;
    static constexpr float kFadeSeconds = 1;

    engine::Ref<engine::GameObject> Page;
    engine::Ref<engine::ui::Image> MenuAdImg;
    engine::Ref<engine::GameObject> CloseBtn;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Open();
    void showMenuAd();
    void Close();
    void MenuAdClick();
    void SetMenuAdTexture();

    bool isOpen() const;
    float pictureOpacity() const;

private:
    void BuildPage();

    float fadeElapsed_ = -1;  // below 0: no fade running
};

}  // namespace Halvorn::Ads
