/*
 * Runs the UI of one world: it lays out rectangles, turns touches, mouse and scripted commands
 * into handler calls, lists what to draw and times toasts. Layout, hit testing, drawing and name
 * lookup share cached element lists, which are gathered again when the world's version counters
 * move. Pointer state lives from press to release, keyed by pointer id, and real and scripted
 * pointers go through the same routing. Scripted calls such as Tap only queue commands; these take
 * effect in the next BeginFrame, after layout and device input.
 */
#include "engine/uisystem.h"

#include "engine/input.h"
#include "engine/log.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace engine::ui {

namespace {

// A component that is not a Behaviour has no enabled state to ask for, so it counts as enabled.
bool Takes(const Component* c) {
    auto* b = ComponentCast<Behaviour>(c);
    return !b || b->isActiveAndEnabled();
}

// The first enabled component taking H on the object or its nearest ancestor with one.
template <class H>
Component* FindHandler(GameObject* g) {
    // A disabled handler does not stop the search: it goes on to the object's other components and
    // then up the parents.
    for (Transform* t = g ? g->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (ComponentCast<H>(c.get()) && Takes(c.get())) return c.get();
    return nullptr;
}

// Enabled state is tested at delivery, not only when the handler was found, so a control switched
// off between press and release gets no further events. The target must have come from FindHandler
// with the same H, as the cast result is used without a check.
template <class H, class F>
void Deliver(const Ref<Component>& target, F&& call) {
    Component* c = target.get();
    if (c && Takes(c)) call(*ComponentCast<H>(c));
}

bool IsPointerHandler(const Component* c) {
    return ComponentCast<PointerDownHandler>(c) || ComponentCast<PointerUpHandler>(c) ||
           ComponentCast<PointerClickHandler>(c) || ComponentCast<DragHandler>(c);
}

// Hit testing: an enabled graphic with raycastTarget or, on an object without
// any graphic, an enabled component that takes pointer events.
bool TakesPointers(const GameObject& g) {
    bool hasGraphic = false;
    for (auto& c : g.components())
        if (const Graphic* gr = ComponentCast<Graphic>(c.get())) {
            if (gr->isActiveAndEnabled() && gr->raycastTarget) return true;
            hasGraphic = true;
        }
    // A graphic on the object settles the matter: with raycastTarget off or the graphic disabled,
    // a handler beside it does not make the object a hit. That handler can still be reached from a
    // child that is hit, through FindHandler.
    if (hasGraphic) return false;
    for (auto& c : g.components())
        if (IsPointerHandler(c.get()) && Takes(c.get())) return true;
    return false;
}

// A rectangle outside any canvas sorts as order 0.
int SortingOrderOf(const UIRect& rt) {
    Canvas* c = rt.rootCanvas();
    return c ? c->sortingOrder : 0;
}

}  // namespace

UISystem::UISystem() : UISystem(*World::Current()) {}

UISystem::UISystem(World& world) : world_(&world) { world.Get<Input>(); }

// Keeps one system per world: the first call adds it as a service and later calls find that one.
UISystem& UISystem::Of(World& world) {
    if (auto* s = world.FindService<UISystem>()) return *s;
    return world.AddService<UISystem>(world);
}

// Layout comes before routing so that presses are tested against current rectangles. Commands run
// last, after this frame's device events.
void UISystem::BeginFrame(World& world) {
    world_ = &world;
    AdvanceToasts();
    Layout();
    RouteDevicePointers();
    RunCommands();
}

// The second layout of the frame picks up what was moved or resized since BeginFrame, so positions
// read afterwards are up to date. No pointers are routed here.
void UISystem::AfterLateUpdate(World& world) {
    world_ = &world;
    Layout();
    AdvanceToasts();
}

// The list holds inactive objects too. It is good for one world at one hierarchy version, and the
// reference returned changes its contents at the next gathering.
const std::vector<UISystem::Element>& UISystem::Elements() const {
    if (elementsWorld_ != world_ || elementsVersion_ != world_->hierarchyVersion()) GatherElements();
    return elements_;
}

// Relies on OrderedView giving parents before children: a parent's index must already be in
// withRect when its child is reached. Only the direct parent counts, so a rectangle under an
// object without a UIRect gets parent -1 and is laid out as a root.
void UISystem::GatherElements() const {
    elements_.clear();
    std::unordered_map<const GameObject*, int> withRect;
    for (GameObject* g : world_->OrderedView()) {
        auto* rect = g->GetComponent<UIRect>();
        auto* slider = g->GetComponent<Slider>();
        // A slider without a rectangle still needs its turn in the layout pass, to place its fill
        // and handle.
        if (!rect && !slider) continue;
        int parent = -1;
        if (Transform* p = g->transform()->parent())
            if (auto it = withRect.find(p->gameObject()); it != withRect.end()) parent = it->second;
        if (rect) withRect[g] = static_cast<int>(elements_.size());
        elements_.push_back({g, rect, slider, g->GetComponent<Canvas>(), parent});
    }
    elementsWorld_ = world_;
    elementsVersion_ = world_->hierarchyVersion();
}

// Elements must be called first, since it may gather the full list anew and the active list is cut
// from it.
const std::vector<UISystem::Element>& UISystem::ActiveElements() const {
    const std::vector<Element>& all = Elements();
    if (activeWorld_ != world_ || activeVersion_ != world_->activationVersion()) GatherActiveElements(all);
    return activeElements_;
}

void UISystem::GatherActiveElements(const std::vector<Element>& all) const {
    activeElements_.clear();
    activeNamed_.clear();
    // Maps indices of the full list to indices of the active one, to translate parents. With A,
    // inactive B, and C under A, it becomes 0, -1, 1, so C's parent stays 0 while C itself moves
    // from 2 to 1.
    std::vector<int> at(all.size(), -1);
    for (size_t i = 0; i < all.size(); ++i) {
        const Element& e = all[i];
        if (e.object->isDestroyed() || !e.object->activeInHierarchy()) continue;
        at[i] = static_cast<int>(activeElements_.size());
        // The parent of an active object is active, so it is in the list already.
        activeElements_.push_back({e.object, e.rect, e.slider, e.canvas, e.parent >= 0 ? at[size_t(e.parent)] : -1});
        // Only elements with a rectangle can be found by name, which lets TapPoint use the UIRect
        // without a check. The name is kept as a pointer, so a renamed object is found under its
        // new name without gathering again.
        if (e.rect) activeNamed_.push_back({&e.object->name, e.object});
    }
    activeWorld_ = world_;
    activeVersion_ = world_->activationVersion();
}

namespace {

// Layout inputs are compared as bit patterns. An unchanged NaN therefore equals itself and does
// not force a pass each time, while 0 and -0 count as different, which costs no more than an extra
// pass.
std::uint64_t Bits(Vector2 v) { return std::bit_cast<std::uint64_t>(v); }
std::uint64_t Bits(float a, float b) { return Bits(Vector2(a, b)); }
std::uint64_t Bits(const void* p) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

// An element without a rectangle, such as a bare slider, leaves everything but the destroyed flag
// at its default. The comparison in LayoutInputs relies on that.
UISystem::RectInputs UISystem::InputsOf(const GameObject& object, const UIRect* r) {
    RectInputs in;
    in.destroyed = object.isDestroyed() ? 1 : 0;
    if (!r) return in;
    in.version = object.transform()->version();
    in.data = {Bits(r->anchorMin), Bits(r->anchorMax), Bits(r->pivot), Bits(r->sizeOffset), Bits(r->anchorOffset)};
    in.changes = r->changes_;
    return in;
}

UISystem::CanvasInputs UISystem::InputsOf(const Canvas& c) {
    // Packs both modes into one word, the scale mode in the upper half: modes 1 and 2 give
    // 0x100000002.
    return {{static_cast<std::uint64_t>(c.scaleMode) << 32 | static_cast<std::uint32_t>(c.screenMatchMode),
             Bits(c.referenceResolution), Bits(c.matchWidthOrHeight, c.constantScaleFactor)}};
}

UISystem::SliderInputs UISystem::InputsOf(const Slider& s) {
    // The slider writes its fill's and handle's anchors (and a filled image's
    // amount) whether or not they are in the pass themselves.
    const UIRect* fill = s.fillRect.get();
    const UIRect* handle = s.handleRect.get();
    const Image* image = fill ? fill->GetComponent<Image>() : nullptr;
    SliderInputs in;
    // The pointers to the fill and handle are part of the record, so swapping one for another with
    // equal anchors still counts as a change. Direction and wholeNumbers share a word: direction 2
    // with whole numbers gives 5.
    in.words = {Bits(s.value_, s.minValue),
                Bits(s.maxValue, 0),
                static_cast<std::uint64_t>(s.direction) << 1 | (s.wholeNumbers ? 1 : 0),
                Bits(fill),
                fill ? Bits(fill->anchorMin) : 0,
                fill ? Bits(fill->anchorMax) : 0,
                Bits(handle),
                handle ? Bits(handle->anchorMin) : 0,
                handle ? Bits(handle->anchorMax) : 0,
                image ? Bits(static_cast<float>(image->type), image->fillAmount) : 0};
    return in;
}

// Does two jobs: with compare false it records the inputs of these elements and returns true; with
// compare true it writes nothing and tells whether they match the record. Any field that layout
// starts to read must be added to InputsOf and, for rectangles, to the lambda below as well, or a
// change to it will be missed.
bool UISystem::LayoutInputs(const std::vector<Element>& elements, bool compare) {
    if (!compare) {
        rectInputs_.clear();
        canvasInputs_.clear();
        sliderInputs_.clear();
        for (const Element& e : elements) {
            rectInputs_.push_back(InputsOf(*e.object, e.rect));
            if (e.canvas) canvasInputs_.push_back(InputsOf(*e.canvas));
            if (e.slider) sliderInputs_.push_back(InputsOf(*e.slider));
        }
        return true;
    }
    // InputsOf(object, r) == kept without making the record: this runs for
    // every active element twice a frame.
    auto same = [](const GameObject& object, const UIRect* r, const RectInputs& kept) {
        if (kept.destroyed != (object.isDestroyed() ? 1u : 0u)) return false;
        if (!r) return kept.version == 0 && kept.changes == 0;
        return kept.changes == r->changes_ && kept.data[4] == Bits(r->anchorOffset) &&
               kept.version == object.transform()->version() && kept.data[0] == Bits(r->anchorMin) &&
               kept.data[1] == Bits(r->anchorMax) && kept.data[2] == Bits(r->pivot) &&
               kept.data[3] == Bits(r->sizeOffset);
    };
    if (rectInputs_.size() != elements.size()) return false;
    // Canvas and slider records are stored without gaps, so each kind has its own running index,
    // moved on only when an element has that component.
    size_t canvases = 0, sliders = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        if (!same(*e.object, e.rect, rectInputs_[i])) return false;
        if (e.canvas && (canvases >= canvasInputs_.size() || !(InputsOf(*e.canvas) == canvasInputs_[canvases++])))
            return false;
        if (e.slider && (sliders >= sliderInputs_.size() || !(InputsOf(*e.slider) == sliderInputs_[sliders++])))
            return false;
    }
    // Catches a component that has gone: with two canvases recorded and one met now, the walk ends
    // at 1 and the pass is not still.
    return canvases == canvasInputs_.size() && sliders == sliderInputs_.size();
}

// The cheap checks come first, so the walk over every element happens only when the world,
// versions and screen all match the last still pass.
bool UISystem::LayoutIsStill(const std::vector<Element>& elements, Vector2 screen) {
    return lastPassStill_ && lastPassWorld_ == world_ && lastPassActivation_ == world_->activationVersion() &&
           lastPassHierarchy_ == elementsVersion_ && lastPassScreen_ == screen && LayoutInputs(elements, true);
}

void UISystem::Layout() {
    // The first pass after the element list was gathered anew, or after the
    // screen changed size, lays out all of them, so that a new element, active
    // or not, takes its place at once, a Transform moved by code afterwards
    // counts as moved, and hidden pages follow a resize. Other passes lay
    // out only active elements: an inactive one keeps its Transform and its
    // anchorOffset, and the first pass after it is switched on places it from
    // them as a pass while it was off would have.
    // Parents come before their children, so every rectangle sees its parent's
    // final position; a slider places its handle before the handle is laid out.
    // Each rectangle is worked out once from its parent's; a slider may change
    // the layout data of rectangles already worked out, so after one the
    // known rectangles are worked out again as needed.
    // A pass is a function of what LayoutInputs reads: once one has
    // changed nothing, the next with the same inputs is skipped.
    std::vector<Element>& elements = layoutElements_;
    const std::vector<Element>& all = Elements();
    const Input& input = world_->Get<Input>();
    const Vector2 screen{static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};
    const bool full = fullLayoutWorld_ != world_ || fullLayoutVersion_ != elementsVersion_ || fullLayoutScreen_ != screen;
    if (full) {
        // The pass walks its own copy, so gathering the cached lists again in the middle of it
        // would not disturb the loop.
        elements = all;
        fullLayoutWorld_ = world_;
        fullLayoutVersion_ = elementsVersion_;
        fullLayoutScreen_ = screen;
    } else {
        const std::vector<Element>& active = ActiveElements();
        if (LayoutIsStill(active, screen)) return;
        elements = active;
    }
    std::vector<Rect>& rects = layoutRects_;
    rects.resize(elements.size());
    std::vector<char>& known = layoutKnown_;
    known.assign(elements.size(), 0);
    // Works out a rectangle on demand, climbing until it meets a known one or a root. Only
    // elements with a UIRect are ever named as parents, so e.rect is set here. A rectangle is
    // first asked for by a child, which comes after its own ApplyWithin.
    auto rectOf = [&](auto&& self, int i) -> Rect {
        if (!known[size_t(i)]) {
            const Element& e = elements[size_t(i)];
            const Rect parent = e.parent >= 0 ? self(self, e.parent) : Rect{};
            rects[size_t(i)] = e.rect->RectWithin(parent, e.canvas);
            known[size_t(i)] = 1;
        }
        return rects[size_t(i)];
    };
    bool changed = false;
    for (size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        if (e.object->isDestroyed()) continue;
        if (e.slider) {
            // The call stands on the left of the || on purpose: the other way round, an earlier
            // change would short-circuit it and the parts would not be placed.
            changed = e.slider->PlaceParts() || changed;
            std::fill(known.begin(), known.end(), 0);
        }
        if (e.rect) changed = e.rect->ApplyWithin(e.parent >= 0 ? rectOf(rectOf, e.parent) : Rect{}, e.canvas) || changed;
    }
    // A full pass walks another list than the next one, so only an active
    // pass that changed nothing counts as still.
    lastPassStill_ = !full && !changed;
    if (!lastPassStill_) return;
    // Recorded only after a pass that changed nothing, so the values stored are the ones that pass
    // worked from. A pass that did change something needs another to confirm it has settled.
    LayoutInputs(elements, false);
    lastPassWorld_ = world_;
    lastPassActivation_ = world_->activationVersion();
    lastPassHierarchy_ = elementsVersion_;
    lastPassScreen_ = screen;
}

// Returns hits front to back, the reverse of draw order: higher sortingOrder first, then the later
// element. Orders 0, 5, 0 at indices 0, 1, 2 come out as 1, 2, 0.
std::vector<GameObject*> UISystem::RaycastAll(Vector2 screenPoint) const {
    struct Hit {
        GameObject* object;
        int sortingOrder;
        size_t index;
    };
    std::vector<Hit> hits;
    const std::vector<Element>& elements = ActiveElements();
    for (size_t i = 0; i < elements.size(); ++i) {
        GameObject* g = elements[i].object;
        UIRect* rt = elements[i].rect;
        // The list held only live, active objects when it was gathered; each is checked again at
        // the time of use.
        if (!rt || g->isDestroyed() || !g->activeInHierarchy()) continue;
        if (!IsUnderEnabledCanvas(*g) || !TakesPointers(*g)) continue;
        if (rt->ContainsScreenPoint(screenPoint)) hits.push_back({g, SortingOrderOf(*rt), i});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder > b.sortingOrder : a.index > b.index;
    });
    std::vector<GameObject*> out;
    for (const Hit& h : hits) out.push_back(h.object);
    return out;
}

std::vector<UISystem::DrawItem> UISystem::CollectDrawList() const {
    std::vector<DrawItem> items;
    for (const Element& e : ActiveElements()) {
        GameObject* g = e.object;
        UIRect* rt = e.rect;
        if (!rt || g->isDestroyed() || !g->activeInHierarchy()) continue;
        for (Graphic* graphic : g->GetComponents<Graphic>())
            if (graphic->IsDrawn()) items.push_back({graphic, rt->WorldCorners(), SortingOrderOf(*rt)});
    }
    // Ascending, so what is drawn last lies on top. The sort must be stable: elements of equal
    // order keep their hierarchy order, which RaycastAll mirrors through the index.
    std::stable_sort(items.begin(), items.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortingOrder < b.sortingOrder; });
    return items;
}

PointerEventData UISystem::EventFor(int pointerId, const PointerState& s, Vector2 delta) const {
    return {pointerId, s.position, delta, s.pressPosition};
}

// Each handler kind is looked up separately from the topmost hit, so a button may take the click
// while a parent takes the drag. The choice holds until release: drags keep going to the same
// handler after the pointer has left it. A press on nothing is still recorded, with no handlers.
void UISystem::RoutePress(int pointerId, Vector2 point) {
    std::vector<GameObject*> hits = RaycastAll(point);
    GameObject* hit = hits.empty() ? nullptr : hits.front();
    PointerState& s = pointers_[pointerId];
    s = PointerState{};
    s.position = s.pressPosition = point;
    s.downHandler = FindHandler<PointerDownHandler>(hit);
    s.upHandler = FindHandler<PointerUpHandler>(hit);
    s.clickHandler = FindHandler<PointerClickHandler>(hit);
    s.dragHandler = FindHandler<DragHandler>(hit);
    PointerEventData e = EventFor(pointerId, s, {0, 0});
    Deliver<PointerDownHandler>(s.downHandler, [&](PointerDownHandler& h) { h.OnPointerDown(e); });
}

void UISystem::RouteMove(int pointerId, Vector2 point) {
    auto it = pointers_.find(pointerId);
    // An unknown pointer has no press behind it, so hovering sends nothing, and neither does a
    // move to the same point.
    if (it == pointers_.end() || it->second.position == point) return;
    PointerState& s = it->second;
    Vector2 delta = point - s.position;
    s.position = point;
    PointerEventData e = EventFor(pointerId, s, delta);
    // Copied out of the pointer's state, so the target does not depend on that entry while OnDrag
    // runs.
    Ref<Component> target = s.dragHandler;
    Deliver<DragHandler>(target, [&](DragHandler& h) { h.OnDrag(e); });
}

void UISystem::RouteRelease(int pointerId, Vector2 point, bool canceled) {
    // Brings the drag handler to the final point before the release is sent.
    RouteMove(pointerId, point);
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return;
    // The state is copied and erased before any handler runs, so a handler sees the pointer as
    // already gone and may cause pointers_ to change without harming this call.
    PointerState s = it->second;
    pointers_.erase(it);
    PointerEventData e = EventFor(pointerId, s, {0, 0});
    Deliver<PointerUpHandler>(s.upHandler, [&](PointerUpHandler& h) { h.OnPointerUp(e); });
    // A canceled pointer still gets its up event, so a control can let go of its pressed state,
    // but no click follows.
    if (canceled || !s.clickHandler) return;
    // A click needs the release over the same control that was pressed.
    std::vector<GameObject*> hits = RaycastAll(point);
    Component* under = hits.empty() ? nullptr : FindHandler<PointerClickHandler>(hits.front());
    if (under == s.clickHandler.get())
        Deliver<PointerClickHandler>(s.clickHandler, [&](PointerClickHandler& h) { h.OnPointerClick(e); });
}

void UISystem::RouteDevicePointers() {
    Input* input = world_->FindService<Input>();
    if (!input) return;
    for (const Touch& t : input->touches()) {
        switch (t.phase) {
            case TouchPhase::Began: RoutePress(t.fingerId, t.position); break;
            case TouchPhase::Moved: RouteMove(t.fingerId, t.position); break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended: RouteRelease(t.fingerId, t.position, false); break;
            case TouchPhase::Canceled: RouteRelease(t.fingerId, t.position, true); break;
        }
    }
    // With mouseAsTouch set, the touches above are the only device pointers routed.
    if (input->mouseAsTouch) return;
    const int id = Input::kMouseFingerId;
    Vector2 p = input->mousePosition();
    bool down = input->GetMouseButtonDown(0), up = input->GetMouseButtonUp(0), held = input->GetMouseButton(0);
    if (down && up && held) {  // released, then pressed again within the frame
        RouteRelease(id, p, false);
        RoutePress(id, p);
        return;
    }
    // Press, move, release in this order also covers a press and release within one frame: with
    // down and up set but not held, the control gets the whole sequence.
    if (down) RoutePress(id, p);
    RouteMove(id, p);
    if (up) RouteRelease(id, p, false);
}

void UISystem::RunCommands() {
    // The queue is taken out first, so commands queued by a handler during this loop wait for the
    // next frame instead of changing the list being walked.
    std::vector<Command> commands = std::move(commands_);
    commands_.clear();
    for (const Command& c : commands) {
        switch (c.kind) {
            case Command::Kind::Press: RoutePress(c.pointerId, c.point); break;
            case Command::Kind::Move: RouteMove(c.pointerId, c.point); break;
            case Command::Kind::Release: RouteRelease(c.pointerId, c.point, false); break;
            case Command::Kind::SliderTo: RunSliderDrag(c); break;
        }
    }
}

// Presses on the handle's centre, or on the point of the current value when there is no handle.
// The target is worked out after the press and only if the slider really took it; if something
// covers the slider, the pointer is released where it went down and the value is not dragged.
void UISystem::RunSliderDrag(const Command& c) {
    Slider* slider = c.slider.get();
    if (!slider) return;
    Vector2 start = slider->handleRect ? slider->handleRect->ScreenRect().center()
                                       : slider->ScreenPointOfValue(slider->value());
    RoutePress(c.pointerId, start);
    Vector2 end = start;
    auto it = pointers_.find(c.pointerId);
    if (it != pointers_.end() && it->second.dragHandler.get() == slider && slider->pressed())
        end = slider->ScreenPointOfValue(slider->ClampValue(c.value));
    RouteRelease(c.pointerId, end, false);
}

GameObject* UISystem::FindElement(std::string_view name) const {
    // Called for its side effect: it brings activeNamed_ up to date.
    ActiveElements();
    // Handled apart because the loop below compares first letters, and an empty name has none.
    if (name.empty()) {
        for (const Named& n : activeNamed_)
            if (n.name->empty() && !n.object->isDestroyed() && n.object->activeInHierarchy()) return n.object;
        return nullptr;
    }
    for (const Named& n : activeNamed_)
        if (n.name->size() == name.size() && n.name->front() == name.front() && *n.name == name &&
            !n.object->isDestroyed() && n.object->activeInHierarchy())
            return n.object;
    return nullptr;
}

namespace {

// A name's slot among 64, from its length and its first and last letters:
// an element whose slot no name asked for is passed over at once.
unsigned NameSlot(std::string_view name) {
    if (name.empty()) return 0;
    const auto first = static_cast<unsigned char>(name.front()), last = static_cast<unsigned char>(name.back());
    return (static_cast<unsigned>(name.size()) * 5u + first * 7u + last * 13u) & 63u;
}

}  // namespace

// Finds many names in one walk over the elements. Results line up with names; one not found stays
// null, as does any entry past the first 64. A name listed twice fills both its places.
void UISystem::FindElements(std::span<const std::string_view> names, std::span<GameObject*> found) const {
    ActiveElements();
    constexpr std::size_t kMost = 64;
    const std::size_t count = std::min({names.size(), found.size(), kMost});
    std::fill(found.begin(), found.end(), nullptr);
    std::array<std::uint64_t, 64> inSlot{};
    for (std::size_t i = 0; i < count; ++i) inSlot[NameSlot(names[i])] |= std::uint64_t(1) << i;
    // One bit for each name still to be found: three names give binary 111. A shift by 64 would be
    // undefined, so a full set is written out as all ones.
    std::uint64_t wanted = count == kMost ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
    for (const Named& n : activeNamed_) {
        if (wanted == 0) break;
        const std::string& have = *n.name;
        // Visits the set bits from the lowest up, as x & (x - 1) clears the lowest one: binary
        // 0110 gives index 1, then 2.
        for (std::uint64_t candidates = inSlot[NameSlot(have)] & wanted; candidates; candidates &= candidates - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(candidates));
            if (have != names[i]) continue;
            // As FindElement: the first element of the name that is still live.
            if (n.object->isDestroyed() || !n.object->activeInHierarchy()) break;
            found[i] = n.object;
            wanted &= ~(std::uint64_t(1) << i);
        }
    }
}

// Lays out first, so an element made or moved since the last pass is tapped where it now belongs.
// A centre exactly on the screen's edge still counts as on screen.
std::optional<Vector2> UISystem::TapPoint(std::string_view name) {
    Layout();
    GameObject* g = FindElement(name);
    if (!g) {
        Log::Warning("UI: no active element named '{}'", name);
        return std::nullopt;
    }
    Vector2 p = g->GetComponent<UIRect>()->ScreenRect().center();
    Input& input = world_->Get<Input>();
    if (p.x < 0 || p.y < 0 || p.x > input.screenWidth() || p.y > input.screenHeight()) {
        Log::Warning("UI: element '{}' is off screen at ({}, {})", name, p.x, p.y);
        return std::nullopt;
    }
    return p;
}

bool UISystem::Tap(std::string_view name) {
    std::optional<Vector2> p = TapPoint(name);
    return p && TapAt(*p);
}

bool UISystem::TapAt(Vector2 point) {
    // Every tap has a pointer id of its own, so it cannot mix with a held press or another tap.
    // Both commands run in the same RunCommands, which makes the tap complete within one frame.
    int id = nextPointerId_++;
    commands_.push_back({Command::Kind::Press, id, point, nullptr, 0});
    commands_.push_back({Command::Kind::Release, id, point, nullptr, 0});
    return true;
}

// Held presses are keyed by the name given here, and Drag and Release must use the same one.
bool UISystem::Press(std::string_view name) {
    if (held_.find(name) != held_.end()) {
        Log::Warning("UI: '{}' is already pressed", name);
        return false;
    }
    std::optional<Vector2> p = TapPoint(name);
    if (!p) return false;
    int id = nextPointerId_++;
    held_.emplace(std::string(name), Held{id, *p, *p});
    commands_.push_back({Command::Kind::Press, id, *p, nullptr, 0});
    return true;
}

bool UISystem::Drag(std::string_view name, float dx, float dy) {
    if (held_.find(name) == held_.end() && !Press(name)) return false;
    Held& h = held_.find(name)->second;
    // Offsets count from the press point, not from the last drag: Drag by 10 and then by 20 ends
    // 20 away, not 30.
    h.point = h.pressPoint + Vector2(dx, dy);
    commands_.push_back({Command::Kind::Move, h.pointerId, h.point, nullptr, 0});
    return true;
}

bool UISystem::Release(std::string_view name) {
    auto it = held_.find(name);
    if (it == held_.end()) {
        Log::Warning("UI: '{}' is not pressed", name);
        return false;
    }
    // Uses the stored point rather than finding the element again, so a release works even if the
    // element has since moved or gone.
    commands_.push_back({Command::Kind::Release, it->second.pointerId, it->second.point, nullptr, 0});
    held_.erase(it);
    return true;
}

// True means that the drag was queued, not that the value was reached. The slider is checked again
// and the value clamped when the command runs.
bool UISystem::SetSliderByDrag(std::string_view name, float value) {
    Layout();
    GameObject* g = FindElement(name);
    Slider* slider = g ? g->GetComponent<Slider>() : nullptr;
    if (!slider) {
        Log::Warning("UI: no active slider named '{}'", name);
        return false;
    }
    commands_.push_back({Command::Kind::SliderTo, nextPointerId_++, {0, 0}, slider, value});
    return true;
}

// No value means no such element or no Text for it; an empty string means that the Text is there
// but blank.
std::optional<std::string> UISystem::GetText(std::string_view name) const {
    GameObject* g = FindElement(name);
    Text* t = g ? g->GetComponentInChildren<Text>() : nullptr;
    if (!t) return std::nullopt;
    return t->text;
}

std::optional<std::string> UISystem::GetSprite(std::string_view name) const {
    GameObject* g = FindElement(name);
    Image* i = g ? g->GetComponentInChildren<Image>() : nullptr;
    if (!i) return std::nullopt;
    return i->sprite;
}

bool UISystem::IsVisible(std::string_view name) const {
    GameObject* g = FindElement(name);
    return g && IsVisible(*g);
}

// An object with graphics is judged by those alone: a panel that is not drawn is not visible even
// if a child label is. An object without any is visible as soon as one child is, searched to any
// depth.
bool UISystem::IsVisible(const GameObject& g) {
    if (g.isDestroyed() || !g.activeInHierarchy()) return false;
    bool hasGraphic = false;
    for (const auto& c : g.components())
        if (const auto* graphic = ComponentCast<Graphic>(c.get())) {
            if (graphic->IsDrawn()) return true;
            hasGraphic = true;
        }
    if (hasGraphic) return false;
    for (Transform* child : g.transform()->children())
        if (IsVisible(*child->gameObject())) return true;
    return false;
}

double UISystem::now() const { return world_->clock().unscaledTime; }

void UISystem::ShowToast(std::string text) {
    // Clears out an expired toast first, so the new one is shown at once instead of queuing behind
    // it.
    AdvanceToasts();
    // Must come before the branches below, which move the text away.
    Log::Info("toast: {}", text);
    if (toast_)
        waitingToasts_.push_back(std::move(text));
    else
        toast_ = Toast{std::move(text), now()};
}

// The next toast's time starts now, not when the last one ran out, so each gets its full
// kToastSeconds even after a late call. One call moves on by one toast at most.
void UISystem::AdvanceToasts() {
    if (!toast_ || now() < toast_->shownAt + kToastSeconds) return;
    toast_.reset();
    if (!waitingToasts_.empty()) {
        toast_ = Toast{std::move(waitingToasts_.front()), now()};
        waitingToasts_.pop_front();
    }
}

// Tests the time itself, as an expired toast stays in toast_ until the next AdvanceToasts. The
// pointer leads into toast_, so it must not be kept past that; toastText gives a copy.
const Toast* UISystem::currentToast() const {
    return toast_ && now() < toast_->shownAt + kToastSeconds ? &*toast_ : nullptr;
}

std::string UISystem::toastText() const {
    const Toast* t = currentToast();
    return t ? t->text : std::string();
}

}  // namespace engine::ui
