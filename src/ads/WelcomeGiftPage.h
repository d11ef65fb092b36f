#pragma once
// The one-time gift of the very first start, with links to the terms of use
// and the privacy policy. Closing it lets the scheduler go on to the menu.
// Builds its own panel when the scene gives none.

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Ads {

class WelcomeGiftPage : public engine::Behaviour {
public:
    static WelcomeGiftPage* instance;

    engine::Ref<engine::GameObject> PopUp, ClaimBtn;
    engine::Ref<engine::ui::Text> Desc;

    void Awake() override;
    void OnDestroy() override;

    void Open();
    void Close();
    void claimBtnClick();
    void QuitApp();
    void OpenTermsOfUse();
    void OpenPrivacyPolicy();

    bool isOpen() const;

private:
    void BuildPanel();
    void OpenSettingPage(const char* setting);

    engine::Ref<engine::GameObject> termsBtn_, privacyBtn_, quitBtn_;
};

}  // namespace Halvorn::Ads
