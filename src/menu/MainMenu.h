#pragma once
// The menu scene's controller. Its static fields carry the player's choice
// from one scene to the next for the life of the process (never persisted).

#include "engine/object.h"

#include <string>

namespace Halvorn::Track {

class MainMenu : public engine::Behaviour {
public:
    static int selectedLevel;         // 0 at start; the menu sets 1 when it is 0
    static bool fromLevelComplete;    // open the level-complete page
    static bool fromLevelFailed;      // open the level-failed page
    static std::string lastOpenPage;  // "Menu" or "tramSelection"; empty = null
    static bool canClick;             // menu buttons accept presses
    static MainMenu* _instance;

    // Puts every process-lifetime field back to its initial value (tests).
    static void ResetStatics();

    void Awake() override;
    void OnDestroy() override;
};

class Loading : public engine::Behaviour {
public:
    // Name of the scene the loading scene loads; empty means "Menu".
    static std::string nextlevel;
};

}  // namespace Halvorn::Track
