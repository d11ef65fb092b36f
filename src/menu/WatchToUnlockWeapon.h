#pragma once
// A counter of rewarded videos still to watch before an item unlocks; the
// unlock is recorded in "unlockTest".

#include "engine/object.h"
#include "engine/ui.h"

#include <string>

namespace Halvorn::Track {

class WatchToUnlockWeapon : public engine::Behaviour {
public:
    int TotalViews = 0;
    engine::Ref<engine::ui::Text> WatchText;

    void Awake() override;
    void Start() override;
    void OnTap();
    void CheckCount();

    static std::string WatchLine(int views);
};

}  // namespace Halvorn::Track
