#pragma once
// A player's actions replayed from a text file, one per line:
//     T ACTION ARGS...
// with T in unscaled seconds since the start of the run. Lines starting with
// '#' and blank lines are skipped. Actions: slider OBJECT VALUE, tap OBJECT,
// drag OBJECT DX DY, release OBJECT, key back|left|right, look DX DY (a drag on
// the 3D view).

#include "engine/input.h"

#include <string>
#include <vector>

namespace tramline {

struct InputAction {
    int line = 0;
    double time = 0;
    std::string action;  // "slider", "tap", "drag", "release", "key", "look"
    std::string object;  // the object's name (the key's name for "key"); empty for "look"
    double a = 0, b = 0; // slider value, or drag / look DX and DY
};

struct InputScript {
    std::vector<InputAction> actions;  // in file order (times need not be sorted)
    std::vector<std::string> errors;   // "line N: ..." for lines that were skipped
};

// The key a "key" line names: back (Escape), left or right (the arrows);
// None for any other name.
engine::KeyCode ScriptKey(const std::string& name);

// Object names may contain spaces ("Verticle Slider"): quote them with double
// quotes, or leave them bare when the action's numbers follow them.
InputScript ParseInputScript(const std::string& text);

}  // namespace tramline
