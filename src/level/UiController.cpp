/*
 * Connects the HUD's buttons to the camera, music, pause and junction operations. Awake hides the
 * help pop-ups, finds the camera and binds the buttons; after that a tap runs one member function.
 * The throttle controller, the music list and the camera anchors are looked up at the press, so a
 * missing one makes that press do less and nothing fails. Closing a help pop-up also sets the time
 * scale and gameIsActive back to running.
 */
#include "level/UiController.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "level/GameManager.h"
#include "level/LevelHooks.h"
#include "menu/SceneVocabulary.h"
#include "track/SpeedControl.h"

namespace Halvorn::Track {

using engine::GameObject;
using namespace SceneVocabulary;

namespace {

void Hide(const engine::Ref<GameObject>& g) {
    if (g) g->SetActive(false);
}

// Hidden descendants count too: pop-ups start hidden with their close buttons.
GameObject* Descendant(GameObject& root, std::string_view name) {
    for (engine::Transform* child : root.transform()->children()) {
        GameObject* g = child->gameObject();
        // A child is tested before its own subtree, and that whole subtree before the next
        // sibling, so with duplicate names the first in depth-first order wins. The root itself is
        // not tested.
        if (g->name == name) return g;
        if (GameObject* found = Descendant(*g, name)) return found;
    }
    return nullptr;
}

}  // namespace

UiController* UiController::Hud() {
    GameObject* hud = GameObject::FindWithTag(Tags::Hud);
    return hud ? hud->GetComponent<UiController>() : nullptr;
}

SpeedControl* UiController::Control() {
    GameObject* control = GameObject::Find(SceneVocabulary::Control);
    return control ? control->GetComponent<SpeedControl>() : nullptr;
}

void UiController::Awake() {
    Hide(aiPopUp);
    Hide(turningPopUp);
    cam = GameObject::FindWithTag(Tags::MainCamera);
    // Bound at once: the HUD is hidden before its first frame, and a button
    // tapped in the frame it reappears must already work.
    BindButtons();
}

void UiController::BindButtons() {
    const std::pair<const char*, void (UiController::*)()> bindings[] = {
        {SwitchLeftButton, &UiController::SwitchTrack0},   {SwitchRightButton, &UiController::SwitchTrack1},
        {CameraButton, &UiController::ChangeCam},          {MusicButton, &UiController::SwitchMusic},
        {PauseButton, &UiController::_PauseGame},          {AiPopUpClose, &UiController::CloseAiHelp},
        {TurningPopUpClose, &UiController::CloseTurningHelp},
    };
    for (const auto& [name, operation] : bindings) {
        GameObject* g = Descendant(*gameObject(), name);
        auto* button = g ? g->GetComponent<engine::ui::Button>() : nullptr;
        // A HUD without one of these buttons still gets the others bound.
        if (!button) continue;
        // The member pointer is copied into the listener because the table ends with this
        // function. The controller is held as a plain pointer, so it must still exist when the
        // click arrives.
        button->onClick.AddListener([this, op = operation] { (this->*op)(); });
    }
}

void UiController::CloseAiHelp() {
    // Play resumes before the HUD is looked up, so the game runs on even if no HUD is found to
    // hide the pop-up on.
    engine::Time::SetTimeScale(1);
    GameManager::gameIsActive = true;
    if (UiController* hud = Hud()) Hide(hud->aiPopUp);
}

void UiController::CloseTurningHelp() {
    engine::Time::SetTimeScale(1);
    GameManager::gameIsActive = true;
    if (UiController* hud = Hud()) Hide(hud->turningPopUp);
}

void UiController::ChangeCam() {
    // View 1 moves to the driver anchor and becomes 2; any other value moves to the main anchor
    // and becomes 1. The index changes even when the camera or anchor is missing.
    const bool toDriver = camIndx == 1;
    GameObject* anchor = GameObject::FindWithTag(toDriver ? Tags::DriverCam : Tags::MainCameraPos);
    // Only the position: the view keeps its rotation. It rides on the cart
    // that carries the anchor (the cab, or the last cart).
    if (cam && anchor) {
        // The parent is changed first, so that the position set next is the final one.
        if (cam->transform()->parent() != anchor->transform()->parent()) cam->transform()->SetParent(anchor->transform()->parent());
        cam->transform()->SetPosition(anchor->transform()->position());
    }
    camIndx = toDriver ? 2 : 1;
    engine::Log::Info("cam {}", camIndx);
}

void UiController::SwitchMusic() {
    if (GameObject* playList = GameObject::Find(MusicPlayList)) LevelHooks::ChangeMusic(*playList);
}

void UiController::_PauseGame() {
    engine::Log::Info("pause game");
    // While gameIsActive is false a press is logged and has no other effect.
    if (GameManager::gameIsActive) LevelHooks::PauseGame(pausePage.get());
}

void UiController::SwitchTrack() {
    if (SpeedControl* control = Control()) control->SwitchTrack();
}

void UiController::SwitchTrack0() {
    if (SpeedControl* control = Control()) control->SwitchTrack0();
}

void UiController::SwitchTrack1() {
    if (SpeedControl* control = Control()) control->SwitchTrack1();
}

namespace {
const auto registration = engine::RegisterComponent<UiController>("UiController")
                              .Field("aiPopUp", &UiController::aiPopUp)
                              .Field("turningPopUp", &UiController::turningPopUp)
                              .Field("takeLeftObj", &UiController::takeLeftObj)
                              .Field("TakeRightObj", &UiController::TakeRightObj)
                              .Field("pausePage", &UiController::pausePage)
                              .Field("camIndx", &UiController::camIndx);
}

}  // namespace Halvorn::Track
