#pragma once
// The UI service of a world: lays out the canvases, routes the pointers
// (touches, the mouse, headless pointers) to the UI components, shows toasts,
// and lets tests and the autopilot drive the UI by object name the way a
// player would. The rules are written down in docs/engine-ui.md.

#include "engine/ui.h"
#include "engine/world.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

struct Toast {
    std::string text;
    double shownAt = 0;  // unscaled time
};

class UISystem final : public Service {
public:
    static constexpr double kToastSeconds = 2.0;
    // Headless pointers get ids from here up, clear of fingers and the mouse.
    static constexpr int kFirstHeadlessPointer = 1000;

    // The current world's; Of(world) for a given one.
    UISystem();
    explicit UISystem(World& world);
    static UISystem& Of(World& world);

    int order() const override { return -190; }  // after Input
    void BeginFrame(World& world) override;
    void AfterLateUpdate(World& world) override;

    // Brings every UIRect's Transform in line with its layout data.
    void Layout();
    // The objects that take a pointer at this screen point, topmost first.
    std::vector<GameObject*> RaycastAll(Vector2 screenPoint) const;

    struct DrawItem {
        Graphic* graphic;
        std::array<Vector3, 4> corners;  // screen pixels, as UIRect::WorldCorners
        int sortingOrder;
    };
    // Every drawn graphic, back to front.
    std::vector<DrawItem> CollectDrawList() const;

    // Headless driving. Each finds the first active object of that name with a
    // UIRect and queues pointer events at its centre, processed at the
    // next BeginFrame through the same routing as a finger. False (with a
    // warning) when there is no such object or its centre is off screen.
    GameObject* FindElement(std::string_view name) const;
    // found[i] = FindElement(names[i]) for the first 64 names (null past
    // them), in one pass over the elements: a caller watching for a handful
    // of pop-ups each frame, most of them not there, reads each element's
    // name once instead of once per pop-up.
    void FindElements(std::span<const std::string_view> names, std::span<GameObject*> found) const;
    bool Tap(std::string_view name);
    bool Press(std::string_view name);
    // Moves the pointer held on `name` (pressing it first if needed) to its
    // press point plus (dx, dy) screen pixels; it stays down until Release.
    bool Drag(std::string_view name, float dx, float dy);
    bool Release(std::string_view name);
    // Presses the slider's handle, drags it to where `value` lies and lets go.
    bool SetSliderByDrag(std::string_view name, float value);
    bool TapAt(Vector2 screenPoint);

    // Readers of active elements; a Text or Image on the object or else on its
    // first active descendant that has one.
    std::optional<std::string> GetText(std::string_view name) const;
    std::optional<std::string> GetSprite(std::string_view name) const;
    // Active in the hierarchy and drawn: an enabled graphic with alpha > 0 on
    // enabled canvases (for an object without a graphic: any of its descendants).
    bool IsVisible(std::string_view name) const;
    static bool IsVisible(const GameObject& g);

    // A short message for kToastSeconds of unscaled time; toasts shown while
    // one is up wait for their turn.
    void ShowToast(std::string text);
    // The toast up now, or null.
    const Toast* currentToast() const;
    std::string toastText() const;

private:
    struct PointerState {
        Vector2 position{0, 0};
        Vector2 pressPosition{0, 0};
        Ref<Component> downHandler, upHandler, clickHandler, dragHandler;
    };
    struct Command {
        enum class Kind { Press, Move, Release, SliderTo } kind;
        int pointerId;
        Vector2 point;
        Ref<Slider> slider;
        float value = 0;
    };
    struct Held {
        int pointerId;
        Vector2 pressPoint;
        Vector2 point;
    };

    // An object with a UIRect or a Slider, in hierarchy order.
    struct Element {
        GameObject* object;
        UIRect* rect;
        Slider* slider;
        Canvas* canvas;  // on the object itself
        int parent;      // the element of the parent object when it has a UIRect, else -1
    };
    // The UI objects of the world, gathered again only when its hierarchy changed.
    const std::vector<Element>& Elements() const;
    // Those of them active in the hierarchy, in the same order, with `parent`
    // indexing this list; gathered again when anything is switched on or off.
    const std::vector<Element>& ActiveElements() const;
    void GatherElements() const;
    void GatherActiveElements(const std::vector<Element>& all) const;

    // What a layout pass reads of one element, bit for bit: the Transform's
    // version (its world pose and every ancestor's), the rectangle's data and
    // its count of applies that changed something; of a canvas its fields; of
    // a slider its value and range and the parts it places.
    struct RectInputs {
        std::uint64_t version = 0;
        std::array<std::uint64_t, 5> data{};
        std::uint32_t changes = 0;
        std::uint32_t destroyed = 0;
        bool operator==(const RectInputs&) const = default;
    };
    struct CanvasInputs {
        std::array<std::uint64_t, 3> words{};
        bool operator==(const CanvasInputs&) const = default;
    };
    struct SliderInputs {
        std::array<std::uint64_t, 10> words{};
        bool operator==(const SliderInputs&) const = default;
    };
    static RectInputs InputsOf(const GameObject& object, const UIRect* rect);
    static CanvasInputs InputsOf(const Canvas& canvas);
    static SliderInputs InputsOf(const Slider& slider);
    // With `compare`, true when what a pass over `elements` reads now equals
    // what was kept; otherwise keeps it.
    bool LayoutInputs(const std::vector<Element>& elements, bool compare);
    // True when a pass over the active elements would change nothing: the
    // last one changed nothing, and nothing it reads has changed since.
    bool LayoutIsStill(const std::vector<Element>& elements, Vector2 screen);

    void RoutePress(int pointerId, Vector2 point);
    void RouteMove(int pointerId, Vector2 point);
    void RouteRelease(int pointerId, Vector2 point, bool canceled);
    void RouteDevicePointers();
    void RunCommands();
    void RunSliderDrag(const Command& c);
    void AdvanceToasts();
    double now() const;
    std::optional<Vector2> TapPoint(std::string_view name);
    PointerEventData EventFor(int pointerId, const PointerState& s, Vector2 delta) const;

    World* world_;
    mutable std::vector<Element> elements_;
    // Layout's working copies, kept to spare two allocations per pass.
    std::vector<Element> layoutElements_;
    std::vector<Rect> layoutRects_;
    std::vector<char> layoutKnown_;
    mutable const World* elementsWorld_ = nullptr;
    mutable std::uint64_t elementsVersion_ = 0;
    // The element list's version and the screen size at the last pass over all elements.
    const World* fullLayoutWorld_ = nullptr;
    std::uint64_t fullLayoutVersion_ = 0;
    Vector2 fullLayoutScreen_{0, 0};
    // What the last pass over the active elements left behind, with the
    // lists and the screen it ran over; still when it changed nothing.
    std::vector<RectInputs> rectInputs_;
    std::vector<CanvasInputs> canvasInputs_;
    std::vector<SliderInputs> sliderInputs_;
    bool lastPassStill_ = false;
    const World* lastPassWorld_ = nullptr;
    std::uint64_t lastPassActivation_ = 0, lastPassHierarchy_ = 0;
    Vector2 lastPassScreen_{0, 0};
    mutable std::vector<Element> activeElements_;
    // The active elements with a UIRect, for the name lookups: names are
    // read where they live, so a renamed object is found by its new name.
    struct Named {
        const std::string* name;
        GameObject* object;
    };
    mutable std::vector<Named> activeNamed_;
    mutable const World* activeWorld_ = nullptr;
    mutable std::uint64_t activeVersion_ = 0;
    std::map<int, PointerState> pointers_;
    std::vector<Command> commands_;
    std::map<std::string, Held, std::less<>> held_;
    int nextPointerId_ = kFirstHeadlessPointer;
    std::optional<Toast> toast_;
    std::deque<std::string> waitingToasts_;
};

}  // namespace engine::ui
