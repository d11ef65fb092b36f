/*
 * Builds UI objects in code, each maker creating a GameObject and handing back the object or
 * component the caller goes on with. The makers stack: MakeButton starts from MakePanel, and
 * panels and texts start from MakeNode, which parents the new object and sets its rectangle.
 * Canvases stand apart from that chain, made on a new object or on the owner's own.
 */
#include "engine/uifactory.h"

#include "engine/transform.h"

namespace engine::ui {

namespace {
void Place(GameObject& g, const Placement& p) {
    UIRect* rect = g.GetComponent<UIRect>();
    if (!rect) rect = g.AddComponent<UIRect>();
    rect->anchorMin = p.anchorMin;
    rect->anchorMax = p.anchorMax;
    rect->pivot = p.pivot;
    rect->sizeOffset = p.size;
    rect->anchorOffset = p.offset;
    // Runs after all the fields are set, so it works from the whole placement.
    rect->Apply();
}
}  // namespace

Canvas* MakeCanvas(World& world, const std::string& name, int sortingOrder) {
    GameObject* g = world.CreateGameObject(name);
    auto* canvas = g->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

void ScaleAsPopUp(Canvas& canvas) {
    canvas.scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
    canvas.referenceResolution = {720, 720};
    canvas.screenMatchMode = Canvas::ScreenMatchMode::Expand;
}

// A canvas already on the object is returned as it stands: neither sortingOrder nor the pop-up
// scaling is applied to it.
Canvas* EnsurePopUpCanvas(Component& owner, int sortingOrder) {
    if (auto* canvas = owner.GetComponent<Canvas>()) return canvas;
    auto* canvas = owner.gameObject()->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    ScaleAsPopUp(*canvas);
    return canvas;
}

GameObject* MakeNode(Component& parent, const std::string& name, const Placement& placement) {
    GameObject* g = parent.world().CreateGameObject(name, parent.transform());
    Place(*g, placement);
    return g;
}

Image* MakePanel(Component& parent, const std::string& name, const Placement& placement, Color color) {
    GameObject* g = MakeNode(parent, name, placement);
    auto* image = g->AddComponent<Image>();
    image->color = color;
    return image;
}

Text* MakeText(Component& parent, const std::string& name, const Placement& placement, const std::string& text,
               int fontSize, Color color, TextAnchor alignment) {
    GameObject* g = MakeNode(parent, name, placement);
    auto* t = g->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = alignment;
    // Keeps the text out of hit testing, so a press on a button's label lands on the button's
    // background.
    t->raycastTarget = false;
    return t;
}

Button* MakeButton(Component& parent, const std::string& name, const Placement& placement, const std::string& label,
                   Color color) {
    Image* background = MakePanel(parent, name, placement, color);
    auto* button = background->gameObject()->AddComponent<Button>();
    MakeText(*background, name + "Text", Placement::Fill(), label, 22);
    return button;
}

}  // namespace engine::ui
