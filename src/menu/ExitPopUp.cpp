/*
 * Decides what a back press does and runs the quit-or-stay pop-up. Awake hides the pop-up and
 * binds its two buttons, and Update watches for the Escape key. isNativeExtiOpened records whether
 * the pop-up is open, so each place that shows or hides it afterwards must set the flag too.
 */
#include "menu/ExitPopUp.h"

#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "menu/AdHooks.h"
#include "menu/MenuWiring.h"

namespace Halvorn::Track {

ExitPopUp* ExitPopUp::instance = nullptr;

void ExitPopUp::Awake() {
    instance = this;
    if (ExitInNoNet) ExitInNoNet->SetActive(false);
    MenuWiring::OnClick(YesBtn, [this] { YesClick(); });
    MenuWiring::OnClick(NoBtn, [this] { NoClick(); });
}

void ExitPopUp::OnDestroy() {
    // If a newer pop-up has already taken over the pointer, destroying the older one must not
    // clear it.
    if (instance == this) instance = nullptr;
}

void ExitPopUp::Update() {
    if (world().Get<engine::Input>().GetKeyDown(engine::KeyCode::Escape)) BackPressed();
}

void ExitPopUp::BackPressed() {
    // The open flag is part of the test so that a back press closes an open pop-up even when the
    // web exit page is available.
    if ((AdHooks::NetworkReachable() || AdHooks::WebViewShowing()) && !isNativeExtiOpened &&
        !AdHooks::ExitLink().empty()) {
        AdHooks::BackPressedAction();
        return;
    }
    if (isNativeExtiOpened) {
        if (ExitInNoNet) ExitInNoNet->SetActive(false);
        isNativeExtiOpened = false;
        return;
    }
    Open();
}

void ExitPopUp::Open() {
    engine::Log::Info("exit pop-up");
    if (ExitInNoNet) ExitInNoNet->SetActive(true);
    if (PopUp) {
        // A From tween ends at the object's current place. Stopping the old tween and resetting
        // the position first keeps a reopening in mid-flight from ending off centre; the buttons'
        // scale is reset for the same reason.
        engine::Tween::Stop(PopUp);
        PopUp->transform()->SetLocalPosition({0, 0, 0});
        engine::Tween::MoveFrom(PopUp, {{"y", 1000}, {"time", 0.4f}, {"islocal", true}, {"easetype", "spring"}});
    }
    // Yes starts to grow at 0.4 s, when the panel's drop ends, and No at 0.5 s.
    const std::pair<engine::GameObject*, float> buttons[] = {{YesBtn, 0.4f}, {NoBtn, 0.5f}};
    for (auto [button, delay] : buttons) {
        if (!button) continue;
        engine::Tween::Stop(button);
        button->transform()->SetLocalScale({1, 1, 1});
        engine::Tween::ScaleFrom(button,
                                 {{"x", 0}, {"y", 0}, {"time", 0.5f}, {"easetype", "spring"}, {"delay", delay}});
    }
    isNativeExtiOpened = true;
}

void ExitPopUp::YesClick() {
    engine::Log::Info("quit");
    world().Get<engine::Device>().Quit();
}

void ExitPopUp::NoClick() {
    if (ExitInNoNet) ExitInNoNet->SetActive(false);
    isNativeExtiOpened = false;
}

namespace {
const auto registration = engine::RegisterComponent<ExitPopUp>("ExitPopUp")
                              .Field("ExitInNoNet", &ExitPopUp::ExitInNoNet)
                              .Field("PopUp", &ExitPopUp::PopUp)
                              .Field("YesBtn", &ExitPopUp::YesBtn)
                              .Field("NoBtn", &ExitPopUp::NoBtn);
}  // namespace

}  // namespace Halvorn::Track
