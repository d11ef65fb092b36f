#pragma once
// Building UI in code: a canvas, panels, texts and buttons with the layout
// fields set in one call. For pages that draw themselves (pop-ups, ads)
// rather than coming from a scene file.

#include "engine/ui.h"
#include "engine/world.h"

#include <string>

namespace engine::ui {

struct Placement {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 size{100, 100};
    Vector2 offset{0, 0};
    // The parent's whole rectangle.
    static Placement Fill() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }
    // A fixed size at an anchor (and pivot) of the parent.
    static Placement At(Vector2 anchor, Vector2 size, Vector2 offset = {0, 0}) {
        return {anchor, anchor, anchor, size, offset};
    }
};

Canvas* MakeCanvas(World& world, const std::string& name, int sortingOrder);
// A pop-up's page is a 720-unit square that every window shows whole: its
// shorter side is 720 units in any shape of window, so a pop-up laid out
// within that square fits and its text keeps its size in portrait too.
void ScaleAsPopUp(Canvas& canvas);
// The canvas a pop-up page builds on its own object when the scene gives none.
Canvas* EnsurePopUpCanvas(Component& owner, int sortingOrder);
GameObject* MakeNode(Component& parent, const std::string& name, const Placement& placement);
Image* MakePanel(Component& parent, const std::string& name, const Placement& placement, Color color);
Text* MakeText(Component& parent, const std::string& name, const Placement& placement, const std::string& text,
               int fontSize, Color color = Color::White(), TextAnchor alignment = TextAnchor::MiddleCenter);
// A button with a coloured background and a label child named name + "Text".
Button* MakeButton(Component& parent, const std::string& name, const Placement& placement, const std::string& label,
                   Color color);

}  // namespace engine::ui
