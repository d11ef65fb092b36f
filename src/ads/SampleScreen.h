#pragma once
// Building the framework's sample pages: a full-screen page with a title, a
// coin line and a column of buttons, each under an object name input scripts reach.

#include "engine/object.h"
#include "engine/ui.h"

#include <functional>
#include <string>

namespace Halvorn::Ads {

class SampleScreen {
public:
    SampleScreen(engine::Behaviour& owner, const std::string& name, const std::string& title, int sortingOrder = 20);

    engine::ui::Button* AddButton(const std::string& name, const std::string& label, std::function<void()> onClick);
    engine::ui::Text* AddText(const std::string& name, const std::string& text, float y);
    engine::GameObject* root() const { return root_; }

private:
    engine::GameObject* root_ = nullptr;
    int buttons_ = 0;
};

}  // namespace Halvorn::Ads
