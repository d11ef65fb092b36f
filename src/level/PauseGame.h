#pragma once
// The pause page of a level scene: stops and resumes play, leaves to the
// menu or restarts the level, and switches between the bottom banner and the
// medium banner. The page object hides itself when the level loads.

#include "engine/object.h"

namespace Halvorn::Track {

class PauseGame : public engine::Behaviour {
public:
    static PauseGame* _instance;

    // What the HUD's pause button, the back key and a lost window focus do:
    // while the player is driving, show the pause page and pause. False when
    // nothing happened (no pause page, or not driving, or already paused).
    static bool Open();

    void Awake() override;
    void OnDestroy() override;

    // True during the frame the page was opened in, so that a second handler of
    // the same key press (the HUD's keys and these) does not close it again.
    bool OpenedThisFrame() const;

    void PauseGamePlay();
    void SlowTime();
    void ResumeGame();
    void BackToHome();
    void ResetGame();

private:
    long openedFrame_ = -1;
};

}  // namespace Halvorn::Track
