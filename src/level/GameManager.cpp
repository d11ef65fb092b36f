/*
 * Runs a level as a chain of timed steps. Awake finds the scene objects and starts the opening
 * sequence, which ends in StartGame and hands control to the player. A station stop takes control
 * away and returns it through StationComplete and EnableControls, while parking leads to
 * LevelComplete. Success and failure both fill the static outcome and load the menu scene. The
 * HUD, touch-look and gameIsActive are switched together at these hand-overs, so a new step that
 * takes control away has to switch all three.
 */
#include "level/GameManager.h"

#include "engine/trace.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "level/LevelHooks.h"
#include "level/Timer.h"
#include "menu/MainMenu.h"
#include "menu/PrefKeys.h"
#include "menu/SceneNames.h"
#include "menu/SceneVocabulary.h"
#include "tram/CurrentTramSelection.h"
#include "tram/TramHandle.h"
#include "tram/TramModel.h"

#include <fmt/format.h>

#include <algorithm>

namespace Halvorn::Track {

using engine::GameObject;

// These outlive the controller and its scene. Awake resets gameIsPause and outcome, but leaves
// adType, videoAdType and gameIsActive as the previous level left them.
int GameManager::adType = 0;
int GameManager::videoAdType = 0;
bool GameManager::gameIsActive = false;
bool GameManager::gameIsPause = false;
GameManager* GameManager::_instance = nullptr;
LevelOutcome GameManager::outcome;

const char* LevelOutcome::StateName(State s) {
    switch (s) {
    case State::None: return "none";
    case State::Running: return "running";
    case State::Completed: return "completed";
    case State::Failed: return "failed";
    }
    return "none";
}

void GameManager::ResetStatics() {
    adType = 0;
    videoAdType = 0;
    gameIsActive = false;
    gameIsPause = false;
    _instance = nullptr;
    outcome = {};
    ThrottleHelp::current = nullptr;
}

// Each lookup has to come before the call that depends on it: SetTouchLook does nothing while
// mainCamera is null, and SetHudVisible does nothing while _hud is null. Touch-look and the HUD
// then stay off until StartGame.
void GameManager::Awake() {
    gameIsPause = false;
    _instance = this;
    outcome = {};
    outcome.state = LevelOutcome::State::Running;
    outcome.level = MainMenu::selectedLevel;
    ThrottleHelp::current = this;
    mainCamera = GameObject::FindWithTag(SceneVocabulary::Tags::MainCamera);
    SetTouchLook(false);
    mainCamObj = GameObject::FindWithTag(SceneVocabulary::Tags::MainCameraPos);
    parkCameraObj = GameObject::FindWithTag(SceneVocabulary::Tags::ParkCameraPos);
    timer = GameObject::FindWithTag(SceneVocabulary::Tags::Timer);
    _hud = GameObject::FindWithTag(SceneVocabulary::Tags::Hud);
    SetHudVisible(false);
    StartSequence(OpeningSequence());
    if (currentLevel == 1) {
        if (handAnimation) handAnimation->SetActive(true);
        firstAccelHelp = true;
    }
    if (adType == 0) Invoke(&GameManager::DisplayBannerAd, 0.5f);
}

void GameManager::OnEnable() { Invoke(&GameManager::ShowAdd, 1.0f); }

// Clears the shared pointers only while they still point here, so a controller that has already
// registered itself in its own Awake is not unregistered by the old one going away.
void GameManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
    if (ThrottleHelp::current == this) ThrottleHelp::current = nullptr;
}

// Also marks the player as driving, without waiting for StartGame.
void GameManager::EndAccelHelp() {
    firstAccelHelp = false;
    if (handAnimation) handAnimation->SetActive(false);
    gameIsActive = true;
}

void GameManager::EndBrakeHelp() {
    firstBreakHelp = false;
    if (handStopAnimation) handStopAnimation->SetActive(false);
}

// Puts time back to normal speed along with hiding the hint, and gives control back to the player.
void GameManager::EndSwitchHelp() {
    engine::Time::SetTimeScale(1);
    if (trackSwitchRightAnim) trackSwitchRightAnim->SetActive(false);
    firstSwitchHelp = false;
    gameIsActive = true;
}

// Control comes 5 seconds after the boarding time: with stationCharactersInTime at 4, the handle
// and doors close at 4 s, the camera leaves at 6 s and StartGame runs at 9 s. The last wait equals
// the camera's flight time, so the two have to change together.
engine::Sequence GameManager::OpeningSequence() {
    co_await engine::Wait(stationCharactersInTime);
    SetHandle(false);
    SetDoors(false);
    co_await engine::Wait(2.0f);
    MoveCameraTo(mainCamObj, 3.0f);
    co_await engine::Wait(3.0f);
    StartGame();
}

void GameManager::StartGame() {
    SetHudVisible(true);
    SetTouchLook(true);
    if (timer)
        if (auto* t = timer->GetComponent<Timer>()) t->StartTime();
    gameIsActive = true;
}

// The 3 second flight ends before StationComplete runs at 4 s. That starts a 1.5 second flight
// back, and EnableControls follows 2 seconds later, so the player is without control for 6 seconds
// in all.
void GameManager::ReachedStation() {
    gameIsActive = false;
    SetHudVisible(false);
    SetTouchLook(false);
    MoveCameraTo(parkCameraObj, 3.0f);
    Invoke(&GameManager::StationComplete, 4.0f);
    SetHandle(true);
    SetDoors(true);
}

void GameManager::StationComplete() {
    if (middleStop1) middleStop1->SetActive(false);
    SetHandle(false);
    SetDoors(false);
    MoveCameraTo(mainCamObj, 1.5f);
    Invoke(&GameManager::EnableControls, 2.0f);
}

void GameManager::EnableControls() {
    gameIsActive = true;
    SetHudVisible(true);
    SetTouchLook(true);
}

void GameManager::CartParked() {
    gameIsActive = false;
    SetHudVisible(false);
    SetTouchLook(false);
    MoveCameraTo(parkCameraObj, 3.0f);
    // Shorter than the 3 second camera flight, so the level ends while the camera is still moving.
    Invoke(&GameManager::LevelComplete, 1.2f);
}

void GameManager::LevelComplete() {
    // Tested here and not in CartParked, so a failure flagged during the delay before this call
    // still counts. A failed run returns before the unlock below and leaves the next level as it
    // was.
    if (isLevelFailed) {
        engine::Log::Info("levelfailed");
        RunLevelFailedRoutine("parked after a failure");
        return;
    }
    Progress::UnlockAfterCompleting(MainMenu::selectedLevel);
    MainMenu::fromLevelComplete = true;
    // State and time left have to be in place before OutcomeDetail reads them for the trace.
    outcome.state = LevelOutcome::State::Completed;
    outcome.timeLeft = TimeLeft();
    world().scenes().LoadScene(SceneNames::Menu);
    engine::Log::Info("levelcomplete");
    engine::Trace::Note(world(), "level complete");
    engine::Trace::Note(world(), "outcome", OutcomeDetail());
}

// The countdown is the one caller that ends a level through the controller itself.
void GameManager::LevelFailed() { RunLevelFailedRoutine("time up"); }

// Works through _instance because callers outside the controller use it too. Without an instance
// the outcome is still marked as failed, but its time left keeps the earlier value and no HUD or
// touch-look is switched.
void RunLevelFailedRoutine(std::string_view cause) {
    MainMenu::fromLevelComplete = false;
    MainMenu::fromLevelFailed = true;
    engine::Log::Info("+++failed");
    engine::Log::Info("level failed: {}", cause);
    if (engine::World* w = engine::World::Current()) engine::Trace::Note(*w, "level failed", cause);
    GameManager::gameIsActive = false;
    LevelOutcome& outcome = GameManager::outcome;
    outcome.state = LevelOutcome::State::Failed;
    outcome.reason = cause.empty() ? "unknown" : std::string(cause);
    if (GameManager* gm = GameManager::_instance) {
        // An earlier reported reason replaces the cause in the outcome only. After FailBecause, a
        // parked train is still logged as "parked after a failure" while the outcome carries the
        // reported reason.
        if (!gm->failReason.empty()) outcome.reason = gm->failReason;
        outcome.timeLeft = gm->TimeLeft();
        gm->SetHudVisible(false);
        gm->SetTouchLook(false);
    }
    if (engine::World* w = engine::World::Current()) engine::Trace::Note(*w, "outcome", OutcomeDetail());
    engine::World::Current()->scenes().LoadScene(SceneNames::Menu);
}

void GameManager::ShowAdd() {
    engine::Log::Info("######Request ad in game");
    LevelHooks::RunInGameAdActions(MainMenu::selectedLevel);
}

void GameManager::DisplayBannerAd() { LevelHooks::ShowBanner(); }

std::string OutcomeDetail() {
    const LevelOutcome& o = GameManager::outcome;
    std::string detail = fmt::format("{} level {} time left {:.0f}", LevelOutcome::StateName(o.state), o.level, o.timeLeft);
    if (o.failed()) detail += " reason " + o.reason;
    return detail;
}

void GameManager::FailBecause(std::string reason) {
    if (failReason.empty()) failReason = std::move(reason);
}

float GameManager::TimeLeft() const {
    if (!timer) return 0.0f;
    auto* t = timer->GetComponent<Timer>();
    if (!t) return 0.0f;
    // 1 minute and 31 seconds give 91. A countdown that has slipped just below zero gives 0.
    return std::max(0.0f, t->Minutes * 60.0f + t->Seconds);
}

// Walks the parents anew on each call, since MoveCameraTo can put the camera under a different
// one.
void GameManager::SetTouchLook(bool on) {
    if (!mainCamera) return;
    // The look-input pair lives on the camera or one of its parents.
    for (engine::Transform* t = mainCamera->transform(); t; t = t->parent())
        for (const char* type : {"RotationController", "InputControllerMobile"})
            for (engine::Behaviour* b : engine::BehavioursNamed(*t->gameObject(), type)) b->SetEnabled(on);
}

void GameManager::SetHudVisible(bool visible) {
    if (_hud) _hud->SetActive(visible);
}

void GameManager::MoveCameraTo(GameObject* anchor, float seconds) {
    if (!mainCamera || !anchor) return;
    // The camera rides on the cart that carries the anchor it flies to.
    if (mainCamera->transform()->parent() != anchor->transform()->parent())
        mainCamera->transform()->SetParent(anchor->transform()->parent());
    // The anchor's pose is read once, after the parent change, and handed over as plain numbers;
    // the tween is not told if the anchor moves afterwards.
    engine::Vector3 p = anchor->transform()->position();
    engine::Vector3 e = anchor->transform()->eulerAngles();
    engine::Tween::MoveTo(mainCamera, {{"x", p.x}, {"y", p.y}, {"z", p.z}, {"time", seconds}, {"easetype", "easeOutExpo"}});
    engine::Tween::RotateTo(mainCamera, {{"x", e.x}, {"y", e.y}, {"z", e.z}, {"time", seconds}, {"easetype", "easeOutExpo"}});
}

// Looks up the selected tram on each call and does nothing if the selection, the tram or its
// handle is absent, so the station and opening steps run on without them.
void GameManager::SetHandle(bool open) {
    auto* selection = world().FindObjectOfType<CurrentTramSelection>();
    if (!selection) return;
    GameObject* tram = selection->CurrentTram();
    if (!tram) return;
    if (auto* handle = tram->GetComponentInChildren<TramHandle>()) {
        if (open)
            handle->OpenHandle();
        else
            handle->CloseHandle();
    }
}

void GameManager::SetDoors(bool open) {
    GameObject* model = GameObject::FindWithTag(SceneVocabulary::Tags::TramModel);
    if (!model) return;
    if (auto* m = model->GetComponent<TramModel>()) {
        if (open)
            m->OpenDoors();
        else
            m->CloseDoors();
    }
}

namespace {
// Only set-up values are registered by name. Run-time state such as the help flags, isLevelFailed
// and failReason is left out.
const auto registration = engine::RegisterComponent<GameManager>("GameManager")
                              .Field("mainCamera", &GameManager::mainCamera)
                              .Field("_hud", &GameManager::_hud)
                              .Field("timer", &GameManager::timer)
                              .Field("handAnimation", &GameManager::handAnimation)
                              .Field("handStopAnimation", &GameManager::handStopAnimation)
                              .Field("middleStop1", &GameManager::middleStop1)
                              .Field("trackSwitchRightAnim", &GameManager::trackSwitchRightAnim)
                              .Field("currentLevel", &GameManager::currentLevel)
                              .Field("stationCharactersInTime", &GameManager::stationCharactersInTime)
                              .Field("mainCamObj", &GameManager::mainCamObj)
                              .Field("parkCameraObj", &GameManager::parkCameraObj);
}  // namespace

}  // namespace Halvorn::Track
