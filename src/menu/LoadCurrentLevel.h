#pragma once
// One level button of the level selection: shows its lock mark while the
// level is not open and starts the level through the loading scene.

#include "engine/object.h"

namespace Halvorn::Track {

class LoadCurrentLevel : public engine::Behaviour {
public:
    int currentLevel = 0;
    engine::Ref<engine::GameObject> lockImage;

    void Awake() override;
    void Start() override;

    void LoadLevel();
    void checkLocks();
    // Locked while "unlockedLevels" < currentLevel, and when the game has no scene for it.
    bool IsLocked() const;

private:
    bool HasScene() const;
};

}  // namespace Halvorn::Track
