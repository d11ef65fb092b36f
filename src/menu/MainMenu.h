#pragma once
// The menu scene's controller: shows one page at a time (menu, level
// selection, garage, level complete, level failed, settings), owns the menu
// music and the two menu cameras, and opens the result page when the scene
// was entered from a finished level. Its static fields carry the player's
// choice from one scene to the next for the life of the process.

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "menu/Loading.h"

#include <string>
#include <vector>

namespace Halvorn::Track {

class MainMenu : public engine::Behaviour {
public:
    static int selectedLevel;         // 0 at start; the menu sets 1 when it is 0
    static bool fromLevelComplete;    // open the level-complete page
    static bool fromLevelFailed;      // open the level-failed page
    static std::string lastOpenPage;  // "Menu" or "tramSelection"; empty = null
    static bool canClick;             // menu buttons accept presses
    static MainMenu* _instance;

    // Page indexes of `allPages`.
    enum Page { MenuPage = 0, LevelSelectionPage = 1, TramSelectionPage = 2, LevelCompletePage = 3,
                LevelFailedPage = 4, SettingsPage = 6 };

    engine::Ref<engine::Camera> menuCamera;
    engine::Ref<engine::Camera> SelectionCamera;
    engine::Ref<engine::ui::Text> costText;
    std::vector<engine::Ref<engine::AudioSource>> allSounds;  // 0 menu, 1 level complete, 2 level failed
    engine::Ref<engine::AudioSource> btnSnd;
    std::vector<engine::Ref<engine::GameObject>> allPages;
    engine::Ref<engine::GameObject> tramSelectionObjects;
    engine::Ref<engine::GameObject> playBtn, settingsBtn, mgBtn;
    int xTweenValue = 0;
    int yTweenValue = 0;

    // Puts every process-lifetime field back to its initial value (tests).
    static void ResetStatics();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ShowMenu();
    void ShowLevelSelection();
    void ShowTramSelection();
    void ShowSettings();
    void ShowLevelComplete();
    void ShowLevelfailed();
    void HideAllPages();
    void ActivateClick();
    void PlayMenuSound();
    void PlayBtnSound();
    void ReplayLevel();
    void WatchVideoForReward();
    void CheckLb();
    void CheckAch();
    void MenuTween();
    void ObjectTween(engine::GameObject* tweenObject, float valX, float valY, float tweenTime, float delayTime);
    void TweenCurrentPage(engine::GameObject* currentPage);

    // The page of `allPages` at `index`, or null.
    engine::GameObject* PageAt(int index) const;
    // The index of the page that is open, or -1.
    int OpenPage() const;

private:
    // The shared page-opening steps; false when the page was already open.
    bool OpenPageAt(int index);
    void StopAllSounds();
    void PlaySource(int index);
    void SetCameras(bool menu);
};

}  // namespace Halvorn::Track
