#pragma once
// The back key (Escape) between the menu's pages: each page's back button,
// pressed through the button router. On the menu page the exit pop-up answers it.

#include "engine/object.h"

#include <string>

namespace Halvorn::Track {

class MenuBackKey : public engine::Behaviour {
public:
    // Runs after the updates so that a page opened by this press does not see it again.
    void LateUpdate() override;

    // The routed button that goes back from page `page`; empty for none.
    static std::string BackButtonOf(int page);
};

}  // namespace Halvorn::Track
