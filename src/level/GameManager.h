#pragma once
// The level controller: the opening sequence, the station stop, the end of
// the line, completion and failure, the level-1 help hands and the level's
// two advertising hooks. One per level scene, reached through `_instance`.

#include "engine/object.h"
#include "engine/sequence.h"
#include "level/LevelOutcome.h"
#include "track/ThrottleHelp.h"

#include <string>
#include <string_view>

namespace Halvorn::Track {

class GameManager : public engine::Behaviour, public ThrottleHelp {
public:
    static int adType;        // 0 at process start: a new level shows the bottom banner
    static int videoAdType;
    static bool gameIsActive;  // the player is driving
    static bool gameIsPause;   // the pause page is open
    static GameManager* _instance;
    // The last level's result; a new level starts it as Running.
    static LevelOutcome outcome;

    engine::Ref<engine::GameObject> mainCamera;
    engine::Ref<engine::GameObject> _hud;
    engine::Ref<engine::GameObject> timer;
    engine::Ref<engine::GameObject> handAnimation;
    engine::Ref<engine::GameObject> handStopAnimation;
    engine::Ref<engine::GameObject> middleStop1;
    engine::Ref<engine::GameObject> trackSwitchRightAnim;
    int currentLevel = 0;
    float stationCharactersInTime = 0.0f;
    engine::Ref<engine::GameObject> mainCamObj;
    engine::Ref<engine::GameObject> parkCameraObj;
    bool firstAccelHelp = false;
    bool firstBreakHelp = false;
    bool firstSwitchHelp = false;
    bool isLevelFailed = false;
    std::string failReason;  // the first cause reported through FailBecause

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void StartGame();
    void ReachedStation();
    void StationComplete();
    void EnableControls();
    void CartParked();
    void LevelComplete();
    void LevelFailed();
    void ShowAdd();
    void DisplayBannerAd();

    // Records why the level is failing (the first cause wins) for `outcome`,
    // when the failure itself comes later (a delay, or parking).
    void FailBecause(std::string reason);
    // Seconds left on the level's countdown; 0 without a timer.
    float TimeLeft() const;

    // Touch-look: the camera's pair of look-input components, switched together.
    void SetTouchLook(bool on);
    void SetHudVisible(bool visible);

    // The first level's throttle help, as the throttle asks for it.
    bool FirstLevelRules() const override { return currentLevel == 1; }
    bool AccelHelpShowing() const override { return firstAccelHelp; }
    void EndAccelHelp() override;
    bool BrakeHelpShowing() const override { return firstBreakHelp; }
    void EndBrakeHelp() override;
    // The switch help that "breakTrigger" shows ends when the driver stick is pushed right.
    void EndSwitchHelp();

    // Puts the process-lifetime fields back to their initial values (tests).
    static void ResetStatics();

private:
    engine::Sequence OpeningSequence();
    void MoveCameraTo(engine::GameObject* anchor, float seconds);
    void SetHandle(bool open);
    void SetDoors(bool open);
};

// The level-failed routine that the level controller, the cart trigger
// handler, the AI tram and the coupling watcher each run on `_instance`'s objects.
// `cause` names the failure in the log and the trace, and in the outcome
// unless a cause was reported earlier through FailBecause.
void RunLevelFailedRoutine(std::string_view cause);

// The level outcome in a few words for the trace: "failed level 1 time left 30
// reason time up", "completed level 2 time left 91".
std::string OutcomeDetail();

}  // namespace Halvorn::Track
