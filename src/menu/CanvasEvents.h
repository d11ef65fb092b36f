#pragma once
// The menu's button router: routed buttons pass their own object name, and
// the action of that name runs after the click sound and an optional press
// delay, while the menu accepts presses.

#include "engine/object.h"

#include <string>
#include <string_view>
#include <vector>

namespace Halvorn::Track {

class CanvasEvents : public engine::Behaviour {
public:
    bool buttonPressEffect = false;  // run the action 0.3 s after the press
    std::string currentButtonName;

    void CheckButtonEvent(const std::string& buttonName);
    void ButtonClickEvents();

    // The names the router acts on, in the order it compares them.
    static std::vector<std::string_view> RoutedNames();
};

// Put on a menu button: its click goes to the CanvasEvents above it with the
// button's object name.
class RoutedButton : public engine::Behaviour {
public:
    void Awake() override;
};

}  // namespace Halvorn::Track
