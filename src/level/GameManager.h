#pragma once
// The level controller: the single instance every level component reaches
// through _instance, with the help-hand state the throttle clears.

#include "engine/object.h"

namespace Halvorn::Track {

class GameManager : public engine::Behaviour {
public:
    static GameManager* _instance;
    // True while the player is driving.
    static bool gameIsActive;

    bool firstAccelHelp = false;
    bool firstBreakHelp = false;
    engine::Ref<engine::GameObject> handAnimation;
    engine::Ref<engine::GameObject> handStopAnimation;
    int currentLevel = 0;

    // Back to the values of a fresh process (tests, a new world).
    static void ResetStatics();
};

}  // namespace Halvorn::Track
