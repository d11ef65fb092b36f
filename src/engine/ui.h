#pragma once
// The UI components: canvases scaled to the screen, rectangles laid out from
// anchors, texts, images, buttons and sliders, and the pointer events they take.
// UISystem (uisystem.h) lays them out, routes pointers to them and drives them
// headless; the renderer draws what UISystem::CollectDrawList returns. The rules
// are written down in docs/engine-ui.md.
//
// They live in engine::ui because engine::Image already names a decoded picture.

#include "engine/object.h"
#include "engine/rect.h"
#include "engine/transform.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Texture;
}

namespace engine::ui {

class Canvas;

// Listeners attached in code (`button->onClick.AddListener(...)`), called in
// the order they were added.
template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener listener) {
        listeners_.push_back({nextId_, std::move(listener)});
        return nextId_++;
    }
    // A member of a component or object: skipped once the target is destroyed.
    template <class T>
    int AddListener(T* target, void (T::*method)(Args...)) {
        Ref<T> ref(target);
        return AddListener([ref, method](Args... args) {
            if (T* t = ref.get()) (t->*method)(args...);
        });
    }
    void RemoveListener(int id) { std::erase_if(listeners_, [id](const auto& l) { return l.first == id; }); }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Listeners added or removed by a listener take effect from the next call.
    void Invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& [id, fn] : copy) fn(args...);
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

struct PointerEventData {
    int pointerId = 0;           // finger id, Input::kMouseFingerId, or a headless pointer
    Vector2 position{0, 0};      // screen pixels, origin bottom-left
    Vector2 delta{0, 0};         // movement since the last event of this pointer
    Vector2 pressPosition{0, 0}; // where the pointer went down
};

// Components that take pointer events implement one or more of these. An
// event goes to the first enabled component implementing it on the object
// under the pointer or, failing that, on its nearest ancestor that has one.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};

// Layout data of a UI object, next to its Transform. Sizes and positions are in
// page units, the canvas's reference pixels; the Transform's local position is
// kept equal to the anchor point plus anchorOffset, and a Transform moved
// by code (a tween, a stick's knob) moves anchorOffset with it.
class UIRect final : public Behaviour {
public:
    Vector2 anchorMin{0.5f, 0.5f};   // fractions of the parent rectangle
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};       // fraction of the own rectangle that sits on the position
    Vector2 sizeOffset{100, 100};     // size beyond the distance between the anchors
    Vector2 anchorOffset{0, 0};  // pivot relative to the anchor point

    void Awake() override;

    // The own rectangle in local units, relative to the pivot.
    Rect rect() const;
    // The parent's rectangle (empty at the parent's origin when it has none).
    Rect parentRect() const;
    // Where anchorOffset (0, 0) puts the pivot, in the parent's local units.
    Vector2 anchorPoint() const;
    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> WorldCorners() const;
    // The screen-aligned box around the corners.
    Rect ScreenRect() const;
    // The screen point in local units (relative to the pivot); false when the
    // rectangle is scaled to nothing.
    bool ScreenPointToLocal(Vector2 screenPoint, Vector2& local) const;
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // The canvas without a canvas above it, or null.
    Canvas* rootCanvas() const;
    // Brings the Transform in line with the layout data (UISystem does this
    // every frame; call it when a position is needed at once).
    void Apply();

    // The same two with the parent's rectangle and the object's own canvas
    // (or null) already known, as a layout pass over the whole tree has them.
    Rect RectWithin(const Rect& parent, const Canvas* own) const;
    // True when it changed anything: the Transform, anchorOffset, or what it
    // keeps of the last apply.
    bool ApplyWithin(const Rect& parent, const Canvas* own);

private:
    friend class UISystem;  // compares what its passes read between them
    bool synced_ = false;
    Vector3 written_{0, 0, 0};
    std::uint32_t changes_ = 0;  // applies that changed something, so far
};

// A drawing surface over the whole screen. Its page has the reference
// resolution's proportions blended between matching the screen's width and
// its height (see scaleFactor); canvases with a higher sortingOrder draw above
// and take pointers first.
class Canvas final : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    // How ScaleWithScreenSize fits the reference page to the screen: blend the
    // width and height ratios, or take the smaller (the page grows beyond the
    // reference along one side, Expand) or the larger (it shrinks, Shrink).
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1280, 720};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;   // 0: match width, 1: match height
    float constantScaleFactor = 1;  // for ConstantPixelSize
    int sortingOrder = 0;

    void Awake() override;
    // Screen pixels per page unit for the current screen size.
    float scaleFactor() const;
    Vector2 screenSize() const;
    bool isRootCanvas() const;

private:
    // The last scale factor with what it was worked out from: layout asks for
    // it for every rectangle, and it only changes with the screen or the fields.
    struct ScaleInputs {
        Vector2 screen{-1, -1}, referenceResolution{0, 0};
        ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
        ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
        float matchWidthOrHeight = 0;
        bool operator==(const ScaleInputs&) const = default;
    };
    mutable ScaleInputs scaleInputs_;
    mutable float scale_ = 1;
};

// The object has a canvas on itself or an ancestor, and every such canvas is enabled.
bool IsUnderEnabledCanvas(const GameObject& g);

// Something drawn on a canvas.
class Graphic : public Behaviour {
public:
    Color color = Color::White();
    bool raycastTarget = true;  // takes part in hit testing

    void Awake() override;
    Canvas* canvas() const;
    // Active, enabled, not transparent, under enabled canvases only.
    bool IsDrawn() const;
};

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

class Text final : public Graphic {
public:
    std::string text;
    std::string font;  // a font asset name; empty: the default font
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
};

class Image final : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    std::string sprite;                // picture name in the assets
    std::shared_ptr<Texture> texture;  // a picture made at run time (downloaded), drawn instead of sprite
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;              // 0..1, for Filled images
    int fillOrigin = 0;                // the edge or corner the fill starts from
    bool fillClockwise = true;
    bool preserveAspect = false;
};

// Base of the controls: an interactable switch and the pressed state the
// renderer tints by. A non-interactable control still takes (and so blocks)
// pointer events but ignores them.
class Selectable : public Behaviour, public PointerDownHandler, public PointerUpHandler {
public:
    bool interactable = true;

    void Awake() override;
    void OnDisable() override { pressed_ = false; }
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    bool pressed() const { return pressed_; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;

protected:
    bool pressed_ = false;
};

// Clicked when pressed and released over it.
class Button final : public Selectable, public PointerClickHandler {
public:
    UIEvent<> onClick;
    void OnPointerClick(const PointerEventData& e) override;
};

// A value between minValue and maxValue set by dragging along the track: the
// handle's parent rectangle (or the fill's parent, or the slider's own).
class Slider final : public Selectable, public DragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    // A dragged value is a whole number of ten-thousandths of the range.
    static constexpr double kDragSteps = 10000;

    Ref<UIRect> fillRect;    // stretched from the start of the track to the value
    Ref<UIRect> handleRect;  // placed at the value
    Direction direction = Direction::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    UIEvent<float> onValueChanged;

    void Awake() override;
    void OnEnable() override { UpdateVisuals(); }

    // The stored value clamped to the range, rounded when wholeNumbers (so a
    // scene may list the value before the range).
    float value() const { return ClampValue(value_); }
    float ClampValue(float v) const;
    // Calls onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

    // The value a drag to this screen point would give now.
    float ValueAtScreenPoint(Vector2 screenPoint) const;
    // The screen point a drag must reach to give value v now.
    Vector2 ScreenPointOfValue(float v) const;
    UIRect* trackRect() const;
    // Places the fill and the handle for the current value.
    void UpdateVisuals() { PlaceParts(); }

private:
    friend class UISystem;  // compares what its passes read between them
    // UpdateVisuals; true when it changed an anchor or a fill amount.
    bool PlaceParts();
    int axis() const;
    bool reversed() const;
    void DragTo(Vector2 screenPoint);

    float value_ = 0;
    float pressOffset_ = 0;  // along the axis, track units: where on the handle it was grabbed
};

}  // namespace engine::ui
