/*
 * Pausing rests on three pieces of state that change together: GameManager::gameIsPause, the page
 * object's active state and the engine's time scale. Open activates the page and hands over to
 * PauseGamePlay, which sets the flag at once and leaves stopping the clock to a delayed SlowTime.
 * The button handlers wired in Awake put the time scale back to 1 before they resume play or load
 * another scene.
 */
#include "level/PauseGame.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "engine/time.h"
#include "engine/world.h"
#include "level/GameManager.h"
#include "menu/AdHooks.h"
#include "menu/MainMenu.h"
#include "menu/MenuWiring.h"
#include "menu/SceneNames.h"

namespace Halvorn::Track {

PauseGame* PauseGame::_instance = nullptr;

namespace {
const char* Word(bool b) { return b ? "True" : "False"; }
}  // namespace

bool PauseGame::Open() {
    if (!_instance || !GameManager::gameIsActive || GameManager::gameIsPause) return false;
    _instance->gameObject()->SetActive(true);
    _instance->PauseGamePlay();
    return true;
}

void PauseGame::Awake() {
    _instance = this;
    engine::GameObject* page = gameObject();
    MenuWiring::OnClick(page, "resumeBtn", [this] { ResumeGame(); });
    MenuWiring::OnClick(page, "homeBtn", [this] { BackToHome(); });
    MenuWiring::OnClick(page, "restartBtn", [this] { ResetGame(); });
    page->SetActive(false);
}

void PauseGame::OnDestroy() {
    // If another page's Awake has since taken over _instance, destroying this one must not clear
    // the newer pointer.
    if (_instance == this) _instance = nullptr;
}

// openedFrame_ starts at -1, so a page that has not been opened yet matches no frame.
bool PauseGame::OpenedThisFrame() const { return openedFrame_ == world().clock().frameCount; }

void PauseGame::PauseGamePlay() {
    engine::Log::Info("gameIsPause {} gameIsActive {}", Word(GameManager::gameIsPause),
                      Word(GameManager::gameIsActive));
    if (GameManager::gameIsPause || !GameManager::gameIsActive) return;
    GameManager::gameIsPause = true;
    openedFrame_ = world().clock().frameCount;
    if (GameManager::_instance) GameManager::_instance->SetHudVisible(false);
    AdHooks::ShowMediumBanner();
    AdHooks::RunActions("ShowNewAd", 1, 0);
    // The flag is already set while the clock runs on for this tenth of a second; SlowTime then
    // decides whether to stop it.
    Invoke(&PauseGame::SlowTime, 0.1f);
    engine::Trace::Note(world(), "pause");
}

void PauseGame::SlowTime() {
    // Without a medium banner the time scale is left as it is, so code that must stand still
    // during a pause has to look at gameIsPause too.
    if (AdHooks::IsMediumBanner()) engine::Time::SetTimeScale(0.0f);
}

void PauseGame::ResumeGame() {
    engine::Time::SetTimeScale(1.0f);
    AdHooks::RunActions("RequestNewAd", 1, 0);
    AdHooks::ShowBanner();
    gameObject()->SetActive(false);
    GameManager::gameIsPause = false;
    if (GameManager::_instance) GameManager::_instance->SetHudVisible(true);
    engine::Log::Info("resume game");
    engine::Trace::Note(world(), "resume");
}

void PauseGame::BackToHome() {
    engine::Log::Info("home btn");
    engine::Time::SetTimeScale(1.0f);
    world().scenes().LoadScene(SceneNames::Menu);
    AdHooks::HideBanner();
    AdHooks::RunActions("RequestNewAd", 1, 0);
}

void PauseGame::ResetGame() {
    engine::Time::SetTimeScale(1.0f);
    // The name is read before the loading scene is requested, while the active scene is still the
    // level to be restarted.
    Loading::nextlevel = world().scenes().GetActiveScene()->name;
    world().scenes().LoadScene(SceneNames::Loading);
    engine::Log::Info("restart {}", Loading::nextlevel);
    AdHooks::RunActions("RequestNewAd", 1, 0);
}

namespace {
const auto registration = engine::RegisterComponent<PauseGame>("PauseGame");
}  // namespace

}  // namespace Halvorn::Track
