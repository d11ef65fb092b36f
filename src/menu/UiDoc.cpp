/*
 * Builds nested JSON objects for UI: Rect, Fill or Canvas makes a base object with its first
 * component, and the static helpers then append components and children to it in place. The base
 * builders share one id counter, while the helpers need none. Results are returned by value, so an
 * object joins a document only when the caller puts it there.
 */
#include "menu/UiDoc.h"

#include <algorithm>

namespace Halvorn::Track {

using engine::Json;

Json UiDoc::Component(const char* type, Json fields) { return Json{{"type", type}, {"fields", std::move(fields)}}; }

Json UiDoc::Rect(const std::string& name, engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 pos, long id) {
    // 0 stands for no id given, so it cannot be asked for. An id passed in does not move the
    // counter, and the caller must keep it apart from the counted ones.
    if (!id) id = NewId();
    // The rectangle takes slot 0 of its object's component ids: object 7 gives 2000000 + 70 + 0 =
    // 2000070. The step of ten leaves slots 0 to 9 before the next object's ids begin.
    Json rect{{"type", "UIRect"},
              {"id", CompId(id, 0)},
              {"fields", Json{{"anchorMin", Json::array({anchor.x, anchor.y})},
                              {"anchorMax", Json::array({anchor.x, anchor.y})},
                              {"sizeOffset", Json::array({size.x, size.y})},
                              {"anchorOffset", Json::array({pos.x, pos.y})}}}};
    return Json{{"id", id}, {"name", name}, {"components", Json::array({std::move(rect)})}};
}

Json UiDoc::Fill(const std::string& name, long id) {
    if (!id) id = NewId();
    // Anchors on opposite corners with a zero size offset make the rectangle follow its parent's
    // size.
    Json rect{{"type", "UIRect"},
              {"id", CompId(id, 0)},
              {"fields", Json{{"anchorMin", Json::array({0, 0})},
                              {"anchorMax", Json::array({1, 1})},
                              {"sizeOffset", Json::array({0, 0})}}}};
    return Json{{"id", id}, {"name", name}, {"components", Json::array({std::move(rect)})}};
}

Json UiDoc::Canvas(const std::string& name, int sortingOrder, long id) {
    if (!id) id = NewId();
    // Unlike Rect and Fill, this object gets no UIRect, and its component carries no id.
    return Json{{"id", id},
                {"name", name},
                {"components", Json::array({Component("Canvas", Json{{"scaleMode", 1},
                                                                     {"referenceResolution", Json::array({1280, 720})},
                                                                     {"matchWidthOrHeight", 0.5},
                                                                     {"sortingOrder", sortingOrder}})})}};
}

// Appends at the end, so the rectangle or canvas stays the first component.
void UiDoc::Add(Json& object, Json component) { object["components"].push_back(std::move(component)); }

void UiDoc::AddChild(Json& object, Json child) {
    // Base objects start without "children"; the array is made with the first child, so a leaf
    // carries no empty one.
    if (!object.contains("children")) object["children"] = Json::array();
    object["children"].push_back(std::move(child));
}

void UiDoc::AddImage(Json& object, const engine::Color& c) {
    Add(object, Component("Image", Json{{"color", Colour(c)}}));
}

void UiDoc::AddText(Json& object, const std::string& text, int size, const engine::Color& c) {
    // The text is no raycast target, so a press on a button's label is left to the button behind
    // it.
    Add(object,
        Component(
            "Text",
            Json{
                {"text", text}, {"fontSize", size}, {"alignment", 4}, {"color", Colour(c)}, {"raycastTarget", false}}));
}

Json UiDoc::ButtonObject(const std::string& name, const std::string& label, engine::Vector2 anchor,
                         engine::Vector2 size, engine::Vector2 pos, const engine::Color& colour, long id) {
    Json button = Rect(name, anchor, size, pos, id);
    AddImage(button, colour);
    Add(button, Component("Button"));
    if (!label.empty()) {
        // The text's id comes from the counter even when the button's own id was passed in.
        Json text = Fill("Text");
        // The font is 45% of the height, cut to a whole number and capped at 30: a height of 50
        // gives 22.5, so 22, and 80 gives 30.
        AddText(text, label, static_cast<int>(std::min(30.0f, size.y * 0.45f)));
        AddChild(button, std::move(text));
    }
    return button;
}

Json UiDoc::Label(const std::string& name, const std::string& text, int fontSize, engine::Vector2 anchor,
                  engine::Vector2 size, engine::Vector2 pos, long id) {
    Json label = Rect(name, anchor, size, pos, id);
    AddText(label, text, fontSize);
    return label;
}

}  // namespace Halvorn::Track
