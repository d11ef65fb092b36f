/*
 * Switches the menu scene between the pages held in allPages and drives its music and cameras.
 * Awake publishes the controller, then Start hides the pages and picks the first one from the
 * static result flags. The Show methods go through OpenPageAt, which blocks presses for a second
 * and reports whether a page change took place, so that their sound, cameras and lastOpenPage
 * change just on a real page change. The flags must be set before this scene starts, and
 * Loading::nextlevel before the loading scene does.
 */
#include "menu/MainMenu.h"

#include "engine/device.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "menu/AdHooks.h"
#include "menu/MenuWiring.h"
#include "menu/PrefKeys.h"
#include "menu/SceneNames.h"

namespace Halvorn::Track {

using engine::Preferences;

int MainMenu::selectedLevel = 0;
bool MainMenu::fromLevelComplete = false;
bool MainMenu::fromLevelFailed = false;
std::string MainMenu::lastOpenPage;
bool MainMenu::canClick = false;
MainMenu* MainMenu::_instance = nullptr;

// Loading's statics outlive a scene just as these do, so they are reset together.
void MainMenu::ResetStatics() {
    selectedLevel = 0;
    fromLevelComplete = false;
    fromLevelFailed = false;
    lastOpenPage.clear();
    canClick = false;
    _instance = nullptr;
    Loading::nextlevel.clear();
    Loading::instance = nullptr;
}

void MainMenu::Awake() {
    // Pages reach the menu from their own Awake, which can run before Start.
    _instance = this;
    world().Get<engine::Device>().SetSleepTimeout(engine::Device::kNeverSleep);
    // A level picked before the menu was loaded again is kept; 0 means none yet.
    if (selectedLevel == 0) selectedLevel = 1;
    // Below 1 is a damaged value, read as absent: the first level must stay open.
    if (Preferences::GetInt(PrefKeys::UnlockedLevels) < 1) Preferences::SetInt(PrefKeys::UnlockedLevels, 1);
    // The settings button calls the page directly; it waits out page changes like routed buttons.
    MenuWiring::OnClick(settingsBtn, [this] {
        // Read at press time, so a press within the second after a page change does nothing.
        if (!canClick) return;
        PlayBtnSound();
        ShowSettings();
    });
}

void MainMenu::Start() {
    if (costText) costText->text = std::to_string(Preferences::GetInt(PrefKeys::TotalMoney));
    _instance = this;
    // OpenPageAt skips a page that is already active, so one left active in the scene would miss
    // its opening steps.
    HideAllPages();
    // Stored 0 means on, and a nonzero value means muted.
    const bool musicOn = Preferences::GetInt(PrefKeys::MusicKey) == 0;
    if (fromLevelComplete) {
        // Used up at once, or the next visit to the menu would show this result again.
        fromLevelComplete = false;
        ShowLevelComplete();
        if (musicOn) PlaySource(1);
    } else if (fromLevelFailed) {
        fromLevelFailed = false;
        ShowLevelfailed();
        if (musicOn) PlaySource(2);
    } else {
        ShowMenu();
        if (musicOn) PlaySource(0);
    }
    AdHooks::ShowBanner();
}

void MainMenu::OnDestroy() {
    // Leaves a newer menu's registration in place.
    if (_instance == this) _instance = nullptr;
}

engine::GameObject* MainMenu::PageAt(int index) const {
    if (index < 0 || index >= static_cast<int>(allPages.size())) return nullptr;
    return allPages[static_cast<size_t>(index)].get();
}

int MainMenu::OpenPage() const {
    // Empty slots are passed over, and the lowest active index wins.
    for (size_t i = 0; i < allPages.size(); ++i)
        if (allPages[i] && allPages[i]->activeInHierarchy()) return static_cast<int>(i);
    return -1;
}

// False comes back just for a page already open, which keeps its press state. A missing page hides
// the others, logs an error and still returns true.
bool MainMenu::OpenPageAt(int index) {
    engine::GameObject* page = PageAt(index);
    if (page && page->activeInHierarchy()) return false;
    canClick = false;
    HideAllPages();
    if (page) page->SetActive(true);
    else engine::Log::Error("menu: no page {}", index);
    Invoke(&MainMenu::ActivateClick, 1.0f);
    return true;
}

void MainMenu::ShowMenu() {
    if (!OpenPageAt(MenuPage)) return;
    PlayMenuSound();
    SetCameras(true);
    lastOpenPage = "Menu";
}

void MainMenu::ShowLevelSelection() {
    if (OpenPageAt(LevelSelectionPage)) PlayMenuSound();
}

void MainMenu::ShowTramSelection() {
    if (!OpenPageAt(TramSelectionPage)) return;
    lastOpenPage = "tramSelection";
    // After OpenPageAt, because its HideAllPages switches these objects off.
    if (tramSelectionObjects) tramSelectionObjects->SetActive(true);
    PlayMenuSound();
    SetCameras(false);
    AdHooks::RunActions("Upgrade", selectedLevel, 0);
}

void MainMenu::ShowSettings() {
    if (OpenPageAt(SettingsPage)) PlayMenuSound();
}

void MainMenu::ShowLevelComplete() { OpenPageAt(LevelCompletePage); }

void MainMenu::ShowLevelfailed() { OpenPageAt(LevelFailedPage); }

void MainMenu::HideAllPages() {
    for (auto& page : allPages)
        if (page) page->SetActive(false);
    // The garage trams stand outside allPages and need their own switch.
    if (tramSelectionObjects) tramSelectionObjects->SetActive(false);
}

void MainMenu::ActivateClick() { canClick = true; }

void MainMenu::PlayMenuSound() {
    if (Preferences::GetInt(PrefKeys::MusicKey) != 0) return;
    for (int i : {1, 2})
        if (i < static_cast<int>(allSounds.size()) && allSounds[static_cast<size_t>(i)])
            allSounds[static_cast<size_t>(i)]->Stop();
    // Music that is playing goes on across page changes instead of starting over.
    if (!allSounds.empty() && allSounds[0] && !allSounds[0]->isPlaying()) allSounds[0]->Play();
}

void MainMenu::PlayBtnSound() {
    if (Preferences::GetInt(PrefKeys::SoundKey) == 0 && btnSnd) btnSnd->Play();
}

void MainMenu::ReplayLevel() {
    // Set before LoadScene, since Loading::Start fills an empty name with the menu.
    Loading::nextlevel = SceneNames::Level(selectedLevel);
    world().scenes().LoadScene(SceneNames::Loading);
}

void MainMenu::WatchVideoForReward() { AdHooks::ShowRewardVideo(100); }

void MainMenu::CheckLb() { AdHooks::ShowLeaderBoards(); }

void MainMenu::CheckAch() { AdHooks::ShowAchievements(); }

void MainMenu::MenuTween() {
    // The delays let the three buttons come in one after another.
    ObjectTween(playBtn, 1200, 0, 1, 0);
    ObjectTween(settingsBtn, 1200, 0, 1, 0.1f);
    ObjectTween(mgBtn, 1200, 0, 1, 0.2f);
}

void MainMenu::ObjectTween(engine::GameObject* tweenObject, float valX, float valY, float tweenTime, float delayTime) {
    if (!tweenObject) return;
    engine::Vector3 p = tweenObject->transform()->position();
    // The offsets become absolute coordinates: a button at x = 300 with valX 1200 gets x = 1500.
    engine::Tween::MoveFrom(tweenObject, {{"x", p.x + valX}, {"y", p.y + valY}, {"time", tweenTime},
                                          {"delay", delayTime}, {"easetype", "easeOutExpo"}});
}

void MainMenu::TweenCurrentPage(engine::GameObject* currentPage) {
    if (!currentPage) return;
    engine::Vector3 p = currentPage->transform()->position();
    // Subtracts where ObjectTween adds: a page at x = 0 with xTweenValue 800 gets -800.
    engine::Tween::MoveFrom(currentPage, {{"x", p.x - static_cast<float>(xTweenValue)},
                                          {"y", p.y - static_cast<float>(yTweenValue)}, {"time", 1.0f},
                                          {"easetype", "easeOutExpo"}});
}

void MainMenu::StopAllSounds() {
    for (auto& s : allSounds)
        if (s) s->Stop();
}

void MainMenu::PlaySource(int index) {
    // Stopped first, so a missing source leaves silence.
    StopAllSounds();
    if (index < static_cast<int>(allSounds.size()) && allSounds[static_cast<size_t>(index)])
        allSounds[static_cast<size_t>(index)]->Play();
}

void MainMenu::SetCameras(bool menu) {
    // One camera is on at a time, given that both are set.
    if (menuCamera) menuCamera->SetEnabled(menu);
    if (SelectionCamera) SelectionCamera->SetEnabled(!menu);
}

namespace {
// MenuBuilder writes these names into the scene's data, so a renamed field must change there too.
const auto mainMenuRegistration = engine::RegisterComponent<MainMenu>("MainMenu")
                                      .Field("menuCamera", &MainMenu::menuCamera)
                                      .Field("SelectionCamera", &MainMenu::SelectionCamera)
                                      .Field("costText", &MainMenu::costText)
                                      .Field("allSounds", &MainMenu::allSounds)
                                      .Field("btnSnd", &MainMenu::btnSnd)
                                      .Field("allPages", &MainMenu::allPages)
                                      .Field("tramSelectionObjects", &MainMenu::tramSelectionObjects)
                                      .Field("playBtn", &MainMenu::playBtn)
                                      .Field("settingsBtn", &MainMenu::settingsBtn)
                                      .Field("mgBtn", &MainMenu::mgBtn)
                                      .Field("xTweenValue", &MainMenu::xTweenValue)
                                      .Field("yTweenValue", &MainMenu::yTweenValue);
}  // namespace

}  // namespace Halvorn::Track
