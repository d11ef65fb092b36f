#pragma once
// The entrance of a UI page: each time the page becomes active its elements
// fly or grow into place with staggered delays, and the listed images ignore
// taps until the entrance has had time to play.

#include "engine/object.h"
#include "engine/ui.h"

#include <vector>

namespace Halvorn::Track {

class Trackstweener : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> movefrom_obj;
    std::vector<engine::Ref<engine::GameObject>> fromLeft_obj;
    std::vector<engine::Ref<engine::GameObject>> scalefrom_obj;
    std::vector<engine::Ref<engine::GameObject>> fromRight_obj;
    std::vector<engine::Ref<engine::GameObject>> fromDown_obj;
    std::vector<engine::Ref<engine::ui::Image>> Test;
    int val = 700;

    void OnEnable() override;
    void EnableRayCasts();

private:
    void SetRayCasts(bool on);
};

}  // namespace Halvorn::Track
