#pragma once
// Builds the scene-document JSON of UI objects (canvases, panels, texts,
// buttons) for the scenes and pages made in code: the menu, the loading
// screen and the level's pause page. Ids come from the caller's counter so
// that they stay unique in one document.

#include "engine/math.h"
#include "engine/serialize.h"

#include <string>

namespace Halvorn::Track {

class UiDoc {
public:
    explicit UiDoc(long firstId = 1) : nextId_(firstId) {}

    long NewId() { return nextId_++; }
    // A component's id, unique in the document and derived from its object's.
    static long CompId(long objectId, int k) { return 2000000 + objectId * 10 + k; }
    static engine::Json Ref(long id) { return engine::Json{{"ref", id}}; }
    static engine::Json Colour(const engine::Color& c) { return engine::Json::array({c.r, c.g, c.b, c.a}); }
    static engine::Json Component(const char* type, engine::Json fields = engine::Json::object());

    // An object with a UIRect anchored at `anchor` of its parent (both anchors
    // the same point), `size` page units, placed `pos` from the anchor.
    engine::Json Rect(const std::string& name, engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 pos,
                      long id = 0);
    // A rectangle stretched over its whole parent.
    engine::Json Fill(const std::string& name, long id = 0);
    // A root canvas at the 1280 x 720 reference, drawn above canvases of a lower order.
    engine::Json Canvas(const std::string& name, int sortingOrder, long id = 0);

    static void Add(engine::Json& object, engine::Json component);
    static void AddChild(engine::Json& object, engine::Json child);
    static void AddImage(engine::Json& object, const engine::Color& c);
    static void AddText(engine::Json& object, const std::string& text, int size, const engine::Color& c = {1, 1, 1, 1});

    // A button: a coloured panel with a Button and a centred label.
    engine::Json ButtonObject(const std::string& name, const std::string& label, engine::Vector2 anchor,
                              engine::Vector2 size, engine::Vector2 pos, const engine::Color& colour, long id = 0);
    // A text on its own.
    engine::Json Label(const std::string& name, const std::string& text, int fontSize, engine::Vector2 anchor,
                       engine::Vector2 size, engine::Vector2 pos, long id = 0);

private:
    long nextId_;
};

}  // namespace Halvorn::Track
