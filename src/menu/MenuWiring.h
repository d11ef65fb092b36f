#pragma once
// Binds a page's buttons to its operations. The page and its buttons belong
// to the same scene and go with it, so listeners may capture the page.

#include "engine/object.h"

#include <functional>
#include <string_view>

namespace Halvorn::Track::MenuWiring {

// Adds `action` to the click of the Button on `button`; false when there is
// no such object or it has no Button.
bool OnClick(engine::GameObject* button, std::function<void()> action);
// The same for the first object named `name` under `root` (inactive ones included).
bool OnClick(engine::GameObject* root, std::string_view name, std::function<void()> action);
engine::GameObject* FindChild(engine::GameObject* root, std::string_view name);

}  // namespace Halvorn::Track::MenuWiring
