/*
 * Turns anchors, pivots and offsets into Transform positions, fits a canvas page to the screen,
 * and turns pointer presses and drags into clicks and slider values. A rectangle's size comes from
 * its parent's rectangle, up to the root canvas, whose page is the screen size divided by its
 * scale factor. Applying that layout puts the root at the screen's centre with that scale, so
 * world coordinates below it are screen pixels, which hit tests and sliders rely on. A slider
 * writes anchors and fill amounts but no Transforms; its parts move when their layout is next
 * applied.
 */
#include "engine/ui.h"

#include "engine/input.h"
#include "engine/serialize.h"
#include "engine/uisystem.h"
#include "engine/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::ui {

namespace {

// Bit for bit, so that a change of sign of a zero counts as a change.
template <class T>
bool SameBits(const T& a, const T& b) {
    // A NaN also equals itself here, so a broken value is not reported as a fresh change on each
    // pass, as it would be with !=.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A rectangle already on the object keeps its layout data; a new one starts from the defaults of
// UIRect.
void EnsureRect(GameObject* g) {
    if (!g->GetComponent<UIRect>()) g->AddComponent<UIRect>();
}

// These constants are initialized before the program uses this file's code. The quoted names are
// independent of the C++ members, so renaming a member does not rename its field.
const auto uiRectRegistration = RegisterComponent<UIRect>("UIRect")
                                           .Field("anchorMin", &UIRect::anchorMin)
                                           .Field("anchorMax", &UIRect::anchorMax)
                                           .Field("pivot", &UIRect::pivot)
                                           .Field("sizeOffset", &UIRect::sizeOffset)
                                           .Field("anchorOffset", &UIRect::anchorOffset);

const auto canvasRegistration = RegisterComponent<Canvas>("Canvas")
                                    .Field("scaleMode", &Canvas::scaleMode)
                                    .Field("referenceResolution", &Canvas::referenceResolution)
                                    .Field("screenMatchMode", &Canvas::screenMatchMode)
                                    .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
                                    .Field("constantScaleFactor", &Canvas::constantScaleFactor)
                                    .Field("sortingOrder", &Canvas::sortingOrder);

const auto textRegistration = RegisterComponent<Text>("Text")
                                  .Field("text", &Text::text)
                                  .Field("font", &Text::font)
                                  .Field("fontSize", &Text::fontSize)
                                  .Field("alignment", &Text::alignment)
                                  .Field("color", &Graphic::color)
                                  .Field("raycastTarget", &Graphic::raycastTarget);

const auto imageRegistration = RegisterComponent<Image>("Image")
                                   .Field("sprite", &Image::sprite)
                                   .Field("color", &Graphic::color)
                                   .Field("raycastTarget", &Graphic::raycastTarget)
                                   .Field("type", &Image::type)
                                   .Field("fillMethod", &Image::fillMethod)
                                   .Field("fillAmount", &Image::fillAmount)
                                   .Field("fillOrigin", &Image::fillOrigin)
                                   .Field("fillClockwise", &Image::fillClockwise)
                                   .Field("preserveAspect", &Image::preserveAspect);

const auto buttonRegistration = RegisterComponent<Button>("Button").Field("interactable", &Selectable::interactable);

// The value goes through a setter that does not notify, so assigning it by name calls no listener.
// Reading it by name gives the clamped value, not the raw one in value_.
const auto sliderRegistration = RegisterComponent<Slider>("Slider")
                                    .Field("interactable", &Selectable::interactable)
                                    .Field("fillRect", &Slider::fillRect)
                                    .Field("handleRect", &Slider::handleRect)
                                    .Field("direction", &Slider::direction)
                                    .Field("minValue", &Slider::minValue)
                                    .Field("maxValue", &Slider::maxValue)
                                    .Field("wholeNumbers", &Slider::wholeNumbers)
                                    .Property<float>("value", &Slider::value, &Slider::SetValueWithoutNotify);

// Every canvas on the object and its ancestors is enabled, and there is one.
bool UnderEnabledCanvas(const GameObject& g) {
    bool found = false;
    for (Transform* t = g.transform(); t; t = t->parent())
        for (const auto& component : t->gameObject()->components())
            if (const Canvas* c = ComponentCast<Canvas>(component.get())) {
                // One disabled canvas anywhere up the chain decides the answer, even when a nearer
                // one is enabled, so the walk cannot stop at the first canvas found.
                found = true;
                if (!c->enabled()) return false;
            }
    return found;
}

}  // namespace

bool IsUnderEnabledCanvas(const GameObject& g) { return UnderEnabledCanvas(g); }

void UIRect::Awake() {
    // Components awoken after this one may read screen positions at once, so
    // the whole chain up to the canvas is laid out now.
    std::vector<UIRect*> chain;
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* rt = t->gameObject()->GetComponent<UIRect>()) chain.push_back(rt);
    // The chain was collected from the object upwards, so it runs backwards here: a root canvas
    // sets its world position, and a rectangle above it applied later would push it off the
    // screen's centre.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Apply();
}

// Each canvas met on the way up replaces the last, so the topmost one remains, which may be the
// object's own. Disabled canvases count too.
Canvas* UIRect::rootCanvas() const {
    Canvas* root = nullptr;
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    return root;
}

// Looks at the direct parent only: a plain object between two rectangles breaks the chain, and the
// lower one is then sized by its sizeOffset alone.
Rect UIRect::parentRect() const {
    if (Transform* p = transform()->parent())
        if (auto* rt = p->gameObject()->GetComponent<UIRect>()) return rt->rect();
    return {};
}

// Nothing is cached: each call works its way up through the parents' layout data, without reading
// their Transforms.
Rect UIRect::rect() const {
    const Canvas* c = GetComponent<Canvas>();
    return RectWithin(c && c->isRootCanvas() ? Rect{} : parentRect(), c);
}

Rect UIRect::RectWithin(const Rect& parent, const Canvas* own) const {
    // A root canvas ignores its anchors, pivot and sizeOffset. A 1920x1080 screen at factor 1.5
    // gives a 1280x720 page running from (-640, -360) to (640, 360).
    if (own && own->isRootCanvas()) {
        Vector2 size = own->screenSize() / own->scaleFactor();
        return Rect(-0.5f * size, size);
    }
    // Anchors 0 and 1 in a parent 1280 wide with a sizeOffset of -40 give a width of 1240; equal
    // anchors leave just sizeOffset. The origin is the pivot, so pivot 0.5 puts the left edge at
    // -620.
    Vector2 size = (anchorMax - anchorMin) * parent.size() + sizeOffset;
    return Rect(-pivot * size, size);
}

namespace {
// The pivot picks the point between the two anchors. In a parent running from -640 to 640 with
// anchors 0.25 and 0.75, pivot 0 gives -320 and pivot 0.5 gives 0.
Vector2 AnchorPointIn(const Rect& p, const UIRect& r) {
    return p.min() + p.size() * (r.anchorMin + (r.anchorMax - r.anchorMin) * r.pivot);
}
}  // namespace

Vector2 UIRect::anchorPoint() const { return AnchorPointIn(parentRect(), *this); }

std::array<Vector3, 4> UIRect::WorldCorners() const {
    Rect r = rect();
    const Matrix4& m = transform()->localToWorldMatrix();
    return {MultiplyPoint(m, {r.x, r.y, 0}), MultiplyPoint(m, {r.x, r.yMax(), 0}),
            MultiplyPoint(m, {r.xMax(), r.yMax(), 0}), MultiplyPoint(m, {r.xMax(), r.y, 0})};
}

// For a rotated rectangle the box is larger than the rectangle itself, so hit tests use
// ContainsScreenPoint instead.
Rect UIRect::ScreenRect() const {
    auto c = WorldCorners();
    Vector2 lo{c[0]}, hi{c[0]};
    for (const Vector3& p : c) {
        lo = glm::min(lo, Vector2(p));
        hi = glm::max(hi, Vector2(p));
    }
    return Rect(lo, hi - lo);
}

bool UIRect::ScreenPointToLocal(Vector2 screenPoint, Vector2& local) const {
    Vector3 s = transform()->lossyScale();
    // A scale near zero has no usable inverse. On this return local is left unwritten, so callers
    // must check the result before reading it.
    if (std::abs(s.x) < 1e-6f || std::abs(s.y) < 1e-6f) return false;
    local = Vector2(transform()->InverseTransformPoint({screenPoint.x, screenPoint.y, 0}));
    return std::isfinite(local.x) && std::isfinite(local.y);
}

// Tests in the rectangle's own space, so rotation and scale are taken into account.
bool UIRect::ContainsScreenPoint(Vector2 screenPoint) const {
    Vector2 local;
    return ScreenPointToLocal(screenPoint, local) && rect().Contains(local);
}

void UIRect::Apply() {
    const Canvas* c = GetComponent<Canvas>();
    ApplyWithin(c && c->isRootCanvas() ? Rect{} : parentRect(), c);
}

bool UIRect::ApplyWithin(const Rect& parent, const Canvas* c) {
    Transform* t = transform();
    // The first apply counts as a change even if the Transform already fits.
    bool changed = !synced_;
    if (c && c->isRootCanvas()) {
        Vector2 screen = c->screenSize();
        Vector3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
        Vector3 scale(c->scaleFactor());
        // The root's position, rotation and scale belong to the layout: whatever other code wrote
        // to them is overwritten here. Equal values are not written, so an unchanged canvas
        // reports no change.
        if (t->position() != centre) {
            t->SetPosition(centre);
            changed = true;
        }
        if (t->rotation() != Quat::identity) {
            t->SetRotation(Quat::identity);
            changed = true;
        }
        if (t->localScale() != scale) {
            t->SetLocalScale(scale);
            changed = true;
        }
        changed = changed || !SameBits(written_, t->localPosition());
        written_ = t->localPosition();
        synced_ = true;
        if (changed) ++changes_;
        return changed;
    }
    Vector2 anchor = AnchorPointIn(parent, *this);
    Vector3 local = t->localPosition();
    // A position other than the one last written means that code moved the Transform, so the
    // offset takes up the move instead of undoing it. With the anchor at 100 and offset 0, a tween
    // to 130 makes the offset 30. If anchorOffset was changed as well, the Transform wins. Before
    // the first apply there is nothing to compare with, and the layout data win.
    if (synced_ && (local.x != written_.x || local.y != written_.y)) {
        const Vector2 moved = Vector2(local.x, local.y) - anchor;
        changed = changed || !SameBits(anchorOffset, moved);
        anchorOffset = moved;
    }
    // Depth is not part of the layout, so the Transform's z is passed through.
    Vector3 wanted{anchor.x + anchorOffset.x, anchor.y + anchorOffset.y, local.z};
    if (wanted != local) {
        t->SetLocalPosition(wanted);
        changed = true;
    }
    // Catches a move in z alone: wanted then equals the Transform's position but differs from what
    // the last apply kept.
    changed = changed || !SameBits(written_, wanted);
    written_ = wanted;
    synced_ = true;
    if (changed) ++changes_;
    return changed;
}

void Canvas::Awake() {
    EnsureRect(gameObject());
    UISystem::Of(world());
}

Vector2 Canvas::screenSize() const {
    if (auto* input = world().FindService<Input>())
        return {static_cast<float>(input->screenWidth()), static_cast<float>(input->screenHeight())};
    // Without an Input service the screen counts as 1280x720, the default reference resolution, so
    // a default canvas gets a factor of 1.
    return {1280, 720};
}

// Blending in log space keeps the blend fair: halfway between a page twice too
// wide and one twice too tall is a factor of 1, not 1.25.
float Canvas::scaleFactor() const {
    // The factor must stay above zero here because RectWithin divides the screen size by it.
    if (scaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    const ScaleInputs inputs{screenSize(), referenceResolution, scaleMode, screenMatchMode, matchWidthOrHeight};
    // The cached factor holds while every input is equal; the initial screen of -1 makes the first
    // call miss. A new field that affects the factor must be added to ScaleInputs, or changing it
    // would return the old result.
    if (inputs == scaleInputs_) return scale_;
    const float byWidth = inputs.screen.x / referenceResolution.x, byHeight = inputs.screen.y / referenceResolution.y;
    // For a 1920x720 screen and a 1280x720 reference the ratios are 1.5 and 1. Expand takes 1 and
    // the page becomes 1920x720; Shrink takes 1.5 and it becomes 1280x480.
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: scale_ = std::min(byWidth, byHeight); break;
        case ScreenMatchMode::Shrink: scale_ = std::max(byWidth, byHeight); break;
        default:
            scale_ = std::exp2(Scalar::Lerp(std::log2(byWidth), std::log2(byHeight), Scalar::Clamp01(matchWidthOrHeight)));
    }
    scaleInputs_ = inputs;
    return scale_;
}

// The search starts at the parent, so the canvas does not find itself. A disabled canvas above
// still makes this one nested.
bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

void Graphic::Awake() { EnsureRect(gameObject()); }

Canvas* Graphic::canvas() const {
    auto* rt = GetComponent<UIRect>();
    return rt ? rt->rootCanvas() : nullptr;
}

// The walk up the ancestors comes last, so hidden or transparent graphics skip it.
bool Graphic::IsDrawn() const { return isActiveAndEnabled() && color.a > 0 && UnderEnabledCanvas(*gameObject()); }

void Selectable::Awake() { EnsureRect(gameObject()); }

void Selectable::OnPointerDown(const PointerEventData&) {
    if (IsInteractable()) pressed_ = true;
}

// Clears the state even when the control is no longer interactable, so one switched off during a
// press does not stay pressed.
void Selectable::OnPointerUp(const PointerEventData&) { pressed_ = false; }

void Button::OnPointerClick(const PointerEventData&) {
    // Checked again at the click: a button switched off between press and release does not fire.
    if (IsInteractable()) onClick.Invoke();
}

void Slider::Awake() {
    Selectable::Awake();
    UpdateVisuals();
}

float Slider::ClampValue(float v) const {
    // The bounds are sorted first, so a range given backwards, such as 10 to 0, still clamps
    // properly.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Scalar::Clamp(v, lo, hi);
    return wholeNumbers ? Scalar::Round(v) : v;
}

void Slider::SetValue(float v) {
    // Compares clamped and rounded values, not raw ones: on a 0..10 slider standing at 10, setting
    // 12 notifies nobody. The parts are placed before the listeners run, so a listener finds the
    // anchors up to date.
    float before = value();
    value_ = v;
    UpdateVisuals();
    if (value() != before) onValueChanged.Invoke(value());
}

void Slider::SetValueWithoutNotify(float v) {
    // The value is stored unclamped: 50 on a 0..1 slider reads as 1, and as 50 once maxValue is
    // raised to 100.
    value_ = v;
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // An empty range has no meaningful fraction, so the parts are placed as for the minimum.
    if (Scalar::Approximately(minValue, maxValue)) return 0;
    return Scalar::InverseLerp(minValue, maxValue, value());
}

void Slider::SetNormalizedValue(float t) { SetValue(Scalar::Lerp(minValue, maxValue, t)); }

// The result indexes a Vector2: 0 for x, 1 for y.
int Slider::axis() const {
    return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

// The handle's parent is tried before the fill's. A part that is unset, or whose parent has no
// rectangle, is passed over.
UIRect* Slider::trackRect() const {
    for (UIRect* part : {handleRect.get(), fillRect.get()})
        if (part)
            if (Transform* p = part->transform()->parent())
                if (auto* rt = p->gameObject()->GetComponent<UIRect>()) return rt;
    return GetComponent<UIRect>();
}

float Slider::ValueAtScreenPoint(Vector2 screenPoint) const {
    UIRect* track = trackRect();
    Vector2 local;
    // Falling back to the current value turns a drag that cannot be mapped into no change.
    if (!track || !track->ScreenPointToLocal(screenPoint, local)) return value();
    Rect r = track->rect();
    int a = axis();
    if (r.size()[a] <= 0) return value();
    // Taking off the grab offset keeps the handle from jumping. On a track from -100 to 100, a
    // handle centred at 0 and grabbed at 8 gives (8 + 100 - 8) / 200 = 0.5, the value it already
    // had. Points past either end stop there.
    double t = std::clamp((double(local[a]) - r.min()[a] - pressOffset_) / r.size()[a], 0.0, 1.0);
    if (reversed()) t = 1 - t;
    // A pointer is good to a pixel at best, so snapping to a ten-thousandth of
    // the range loses nothing a finger can do, and absorbs the float noise of
    // the screen-to-track transform: a drag to where 30 lies gives 30, not 30.000002.
    t = std::round(t * kDragSteps) / kDragSteps;
    return ClampValue(static_cast<float>(minValue + (double(maxValue) - minValue) * t));
}

// The inverse of ValueAtScreenPoint, so a change to one needs the same in the other. On a track
// from -100 to 100, 0.75 of the range lies at 50, or at 58 while the handle is held 8 off its
// centre.
Vector2 Slider::ScreenPointOfValue(float v) const {
    UIRect* track = trackRect();
    if (!track) return {0, 0};
    Rect r = track->rect();
    int a = axis();
    float t = Scalar::Approximately(minValue, maxValue) ? 0 : Scalar::InverseLerp(minValue, maxValue, ClampValue(v));
    if (reversed()) t = 1 - t;
    Vector2 local = r.center();
    local[a] = r.min()[a] + t * r.size()[a] + pressOffset_;
    return Vector2(track->transform()->TransformPoint({local.x, local.y, 0}));
}

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    // Reset before anything else, because DragTo subtracts it and a press on the track must land
    // exactly under the pointer.
    pressOffset_ = 0;
    UIRect* track = trackRect();
    Vector2 local, handleCentre;
    // Grabbing the handle off-centre keeps the value; pressing the track jumps to it.
    if (handleRect && track && handleRect->ContainsScreenPoint(e.position) && track->ScreenPointToLocal(e.position, local)) {
        Rect h = handleRect->rect();
        // The handle may have its own pivot, scale or rotation, so its centre goes through world
        // space into track units before the two points are subtracted.
        Vector3 c = handleRect->transform()->TransformPoint({h.center().x, h.center().y, 0});
        if (track->ScreenPointToLocal(Vector2(c), handleCentre)) pressOffset_ = local[axis()] - handleCentre[axis()];
        return;
    }
    DragTo(e.position);
}

void Slider::OnPointerUp(const PointerEventData& e) {
    Selectable::OnPointerUp(e);
    pressOffset_ = 0;
}

void Slider::OnDrag(const PointerEventData& e) {
    // OnDisable clears pressed_, so a slider disabled in mid-drag and enabled again ignores the
    // rest of that drag until a new press.
    if (IsInteractable() && pressed_) DragTo(e.position);
}

void Slider::DragTo(Vector2 screenPoint) { SetValue(ValueAtScreenPoint(screenPoint)); }

bool Slider::PlaceParts() {
    float t = normalizedValue();
    int a = axis();
    // t is the share of the range, at the place along the axis. The value 3 in 0..10 gives 0.3 for
    // both from left to right, but places the parts at 0.7 from right to left.
    float at = reversed() ? 1 - t : t;
    bool changed = false;
    auto place = [&changed](UIRect& part, Vector2 lo, Vector2 hi) {
        changed = changed || !SameBits(part.anchorMin, lo) || !SameBits(part.anchorMax, hi);
        part.anchorMin = lo;
        part.anchorMax = hi;
    };
    if (UIRect* fill = fillRect.get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        auto* image = fill->GetComponent<Image>();
        if (image && image->type == Image::Type::Filled) {
            // A filled image covers the whole track and shows the value by its fill amount. It
            // takes t, not at, because the side it fills from is set by the image's own fields.
            changed = changed || !SameBits(image->fillAmount, t);
            image->fillAmount = t;
        } else if (reversed()) {
            // A reversed fill reaches from the value to the far end, for instance 0.7 to 1, and a
            // normal one from 0 to the value.
            lo[a] = at;
        } else {
            hi[a] = at;
        }
        place(*fill, lo, hi);
    }
    if (UIRect* handle = handleRect.get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        // Equal anchors along the axis leave the handle's length to its sizeOffset; across the
        // axis it stretches with the track.
        lo[a] = hi[a] = at;
        place(*handle, lo, hi);
    }
    return changed;
}

}  // namespace engine::ui
