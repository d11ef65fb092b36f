/*
 * Turns raw device events into input state that stays the same for a whole frame. The Feed calls
 * only check and queue events; BeginFrame, to be called once per frame, clears the last frame's
 * edges, applies the queue in order and then derives Fire1 and the eased key axes. Touch events
 * that cannot be shown in this frame go back into the queue for the next one. Queries by name
 * combine these standard inputs with virtual axes and buttons that other code registers and
 * drives, kept in one map per kind.
 */
#include "engine/input.h"

#include "engine/log.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

namespace {

// The index is the KeyCode's value, so the order must follow the enum. A name left out would shift
// those after it and leave an empty entry at the end.
constexpr std::array<std::string_view, static_cast<size_t>(KeyCode::Count)> kKeyNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Space", "Return", "Escape", "Backspace", "Tab",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "GamepadA", "GamepadB", "GamepadX", "GamepadY", "GamepadBack", "GamepadStart",
    "GamepadLeftShoulder", "GamepadRightShoulder",
    "GamepadDPadUp", "GamepadDPadDown", "GamepadDPadLeft", "GamepadDPadRight",
};

// The position of a name is its index into gamepadAxes_, which ApplyEvents fills by GamepadAxis
// value, so both orders must agree.
constexpr std::array<std::string_view, 6> kGamepadAxisNames = {
    "Gamepad LeftX", "Gamepad LeftY", "Gamepad RightX", "Gamepad RightY", "Gamepad TriggerLeft", "Gamepad TriggerRight",
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsEnd(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

}  // namespace

std::string_view KeyCodeName(KeyCode key) {
    auto i = static_cast<size_t>(key);
    return i < kKeyNames.size() ? kKeyNames[i] : std::string_view("None");
}

// Case is ignored, and "None" is a match that gives KeyCode::None; only an unknown name gives
// nullopt.
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (size_t i = 0; i < kKeyNames.size(); ++i)
        if (SameIgnoringCase(kKeyNames[i], name)) return static_cast<KeyCode>(i);
    return std::nullopt;
}

// Changes held_ at once, but the edge waits in pendingDown_ until BeginFrame calls Advance. A
// press and release between two frames therefore show as down and up in the same frame, and
// repeated presses while held add no edge.
void VirtualButton::Pressed() {
    if (held_) return;
    held_ = true;
    pendingDown_ = true;
}

void VirtualButton::Released() {
    if (!held_) return;
    held_ = false;
    pendingUp_ = true;
}

// Publishes the edges gathered since the last call for exactly one frame. A second call in the
// same frame would wipe them.
void VirtualButton::Advance() {
    down_ = pendingDown_;
    up_ = pendingUp_;
    pendingDown_ = pendingUp_ = false;
}

Input& Input::Current() { return World::Current()->Get<Input>(); }

void Input::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

void Input::FeedTouch(int fingerId, TouchPhase phase, Vector2 position) {
    pending_.push_back({Event::Kind::Touch, fingerId, false, phase, position});
}
void Input::FeedMouseMove(Vector2 position) {
    pending_.push_back({Event::Kind::MouseMove, 0, false, TouchPhase::Moved, position});
}
// Buttons out of range are dropped here because ApplyMouseButton uses the number as an index
// without a check. The position is a filler; the press happens at mousePosition_.
void Input::FeedMouseButton(int button, bool down) {
    if (button < 0 || button >= kMouseButtons) return;
    pending_.push_back({Event::Kind::MouseButton, button, down, TouchPhase::Began, {0, 0}});
}
// The value travels in the x of the event's position, limited to -1..1.
void Input::FeedGamepadAxis(GamepadAxis axis, float value) {
    if (axis >= GamepadAxis::Count) return;
    pending_.push_back({Event::Kind::GamepadAxis, static_cast<int>(axis), false, TouchPhase::Began,
                        {std::clamp(value, -1.0f, 1.0f), 0}});
}

// None is refused, so its slot in keys_ cannot become held and anyKey is not misled by it.
void Input::FeedKey(KeyCode key, bool down) {
    if (key == KeyCode::None || key >= KeyCode::Count) return;
    pending_.push_back({Event::Kind::Key, static_cast<int>(key), down, TouchPhase::Began, {0, 0}});
}

void Input::BeginFrame(World& world) {
    // Must be read before the events are applied; the Fire1 edges below compare against the
    // previous frame.
    bool fire1WasHeld = fire1_.held;
    for (auto& k : keys_) k.down = k.up = false;
    for (auto& m : mouse_) m.down = m.up = false;
    // Taken before the events move the pointer, so that it marks where this frame's movement
    // starts.
    mouseAtFrameStart_ = mousePosition_;
    // Has to run before ApplyEvents: it removes touches that ended last frame, which lets the same
    // finger begin again in this one.
    AdvanceTouches();
    ApplyEvents();
    for (auto& [name, button] : buttons_) button->Advance();

    bool anyDown = mouse_[0].down || GetKeyDown(KeyCode::LeftControl);
    bool anyUp = mouse_[0].up || GetKeyUp(KeyCode::LeftControl);
    fire1_.held = mouse_[0].held || GetKey(KeyCode::LeftControl);
    // Fire1 is the left mouse button and LeftControl joined into one. Clicking while LeftControl
    // is already held gives no second down, and releasing one of the two gives no up while the
    // other is still held.
    fire1_.down = anyDown && !fire1WasHeld;
    fire1_.up = anyUp && !fire1_.held;

    UpdateKeyAxes(world.clock().unscaledDeltaTime);
}

void Input::AdvanceTouches() {
    // An ended touch stays in the list for the one frame that reports it and goes here at the
    // start of the next.
    std::erase_if(touches_, [](const Touch& t) { return IsEnd(t.phase); });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
}

// A touch changes phase at most once per frame; an event that would need a
// second change (and every later event of that finger) waits for the next
// frame, so a tap fed between two frames still shows as Began, then Ended.
void Input::ApplyEvents() {
    // The queue is emptied explicitly since a moved-from vector has no guaranteed content.
    // Deferred events then become its start, ahead of whatever is fed later, which keeps each
    // finger's events in order.
    std::vector<Event> events = std::move(pending_);
    pending_.clear();
    std::vector<Event> later;
    std::set<int> blocked;
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::Kind::Key: ApplyKey(e); break;
            case Event::Kind::MouseMove:
                mousePosition_ = e.position;
                // With mouseAsTouch the pointer acts as a finger only while the left button is
                // held. If deferred, it is queued as a touch event, so the mouse state is not
                // applied twice.
                if (mouseAsTouch && mouse_[0].held)
                    ApplyTouch({Event::Kind::Touch, kMouseFingerId, false, TouchPhase::Moved, e.position}, later,
                               blocked);
                break;
            case Event::Kind::MouseButton: ApplyMouseButton(e, later, blocked); break;
            case Event::Kind::Touch: ApplyTouch(e, later, blocked); break;
            case Event::Kind::GamepadAxis: gamepadAxes_[static_cast<size_t>(e.code)] = e.position.x; break;
        }
    }
    pending_ = std::move(later);
}

// Only a change of state sets an edge, so key repeat has no effect. A key pressed and released
// within one frame ends up not held, with both down and up set.
void Input::ApplyKey(const Event& e) {
    Held& k = keys_[static_cast<size_t>(e.code)];
    if (e.down && !k.held) {
        k.held = true;
        k.down = true;
    } else if (!e.down && k.held) {
        k.held = false;
        k.up = true;
    }
}

void Input::ApplyMouseButton(const Event& e, std::vector<Event>& later, std::set<int>& blocked) {
    Held& m = mouse_[static_cast<size_t>(e.code)];
    if (e.down == m.held) return;
    m.held = e.down;
    (e.down ? m.down : m.up) = true;
    // Events are applied in the order they were fed, so mousePosition_ already includes the moves
    // made before this click.
    if (mouseAsTouch && e.code == 0)
        ApplyTouch({Event::Kind::Touch, kMouseFingerId, false, e.down ? TouchPhase::Began : TouchPhase::Ended,
                    mousePosition_},
                   later, blocked);
}

// Applies one event to its finger's touch or defers it. For a tap fed between two frames, the
// first frame adds the touch as Began and defers Ended; in the second, AdvanceTouches makes it
// Stationary and Ended goes through; the third removes it.
void Input::ApplyTouch(const Event& e, std::vector<Event>& later, std::set<int>& blocked) {
    auto defer = [&] {
        blocked.insert(e.code);
        later.push_back(e);
    };
    // Once one event of a finger waits, its later ones must wait too, or a move could overtake the
    // end before it.
    if (blocked.count(e.code)) return defer();
    Touch* t = FindTouch(e.code);
    switch (e.phase) {
        case TouchPhase::Began:
            // The finger came down again in the frame its old touch ended; the old one must be
            // seen as ended before the new one is added.
            if (t && IsEnd(t->phase)) return defer();
            if (!t) {
                touches_.push_back({e.code, TouchPhase::Began, e.position, {0, 0}});
                return;
            }
            [[fallthrough]];  // a second Began for a live finger is a move
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (!t) return;
            if (IsEnd(t->phase)) return defer();
            // In its first frame a touch stays Began with no delta, and moves only update its
            // position. Afterwards the steps add up: from x 10 to 13 to 18 gives a delta of 8.
            if (t->phase != TouchPhase::Began) {
                t->deltaPosition += e.position - t->position;
                if (e.position != t->position) t->phase = TouchPhase::Moved;
            }
            t->position = e.position;
            return;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (!t) return;
            // A second end for the same finger is deferred as well, then dropped next frame
            // because the touch is gone by then.
            if (t->phase == TouchPhase::Began || IsEnd(t->phase)) return defer();
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            t->phase = e.phase;
            return;
    }
}

// The pointer goes into touches_ and is invalid once a touch is added or removed.
Touch* Input::FindTouch(int fingerId) {
    for (Touch& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// A button number out of range reads as not pressed, here and in the two queries below.
bool Input::GetMouseButton(int button) const {
    return button >= 0 && button < kMouseButtons && mouse_[static_cast<size_t>(button)].held;
}
bool Input::GetMouseButtonDown(int button) const {
    return button >= 0 && button < kMouseButtons && mouse_[static_cast<size_t>(button)].down;
}
bool Input::GetMouseButtonUp(int button) const {
    return button >= 0 && button < kMouseButtons && mouse_[static_cast<size_t>(button)].up;
}

// Covers mouse buttons and everything in keys_, gamepad buttons included, but neither touches nor
// axes.
bool Input::anyKey() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const Held& k) { return k.held; }) ||
           std::any_of(mouse_.begin(), mouse_.end(), [](const Held& m) { return m.held; });
}
bool Input::anyKeyDown() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const Held& k) { return k.down; }) ||
           std::any_of(mouse_.begin(), mouse_.end(), [](const Held& m) { return m.down; });
}

// Opposite keys cancel to 0, and both keys of one direction still count as 1.
float Input::RawKeyAxis(const KeyAxis& a) const {
    float v = 0;
    if (GetKey(a.positive) || GetKey(a.altPositive)) v += 1;
    if (GetKey(a.negative) || GetKey(a.altNegative)) v -= 1;
    return v;
}

// Key axes ease towards the keys at kKeyAxisSpeed on unscaled time (input works
// while the game is paused), and snap to 0 first when the direction reverses.
void Input::UpdateKeyAxes(float dt) {
    for (KeyAxis& a : keyAxes_) {
        float target = RawKeyAxis(a);
        // With a value of 0.6, a target of -1 and a step of 0.1, the result is -0.1 rather than
        // 0.5. A target of 0 does not snap, so released keys ease back.
        if (target != 0 && a.value != 0 && Scalar::Sign(target) != Scalar::Sign(a.value)) a.value = 0;
        a.value = Scalar::MoveTowards(a.value, target, kKeyAxisSpeed * dt);
    }
}

const Input::KeyAxis* Input::FindKeyAxis(std::string_view name) const {
    if (name == "Horizontal") return &keyAxes_[0];
    if (name == "Vertical") return &keyAxes_[1];
    return nullptr;
}

// Only the key axes differ between raw and eased; mouse and gamepad values are the same either
// way. Names must match exactly, including case.
std::optional<float> Input::StandardAxis(std::string_view name, bool raw) const {
    if (const KeyAxis* a = FindKeyAxis(name)) return raw ? RawKeyAxis(*a) : a->value;
    if (name == "Mouse X") return mouseDelta().x * kMouseAxisScale;
    if (name == "Mouse Y") return mouseDelta().y * kMouseAxisScale;
    for (size_t i = 0; i < kGamepadAxisNames.size(); ++i)
        if (name == kGamepadAxisNames[i]) return gamepadAxes_[i];
    return std::nullopt;
}

void Input::ReportUnknown(std::string_view what, std::string_view name) const {
    // The insert succeeds only the first time, so a query repeated each frame logs once. The
    // prefix keeps an axis and a button of the same name apart.
    if (reported_.insert(std::string(what) + ":" + std::string(name)).second)
        Log::Error("Input {} '{}' is not set up", what, name);
}

float Input::GetAxis(std::string_view name) const { return AxisValue(name, false); }
float Input::GetAxisRaw(std::string_view name) const { return AxisValue(name, true); }

// A virtual axis and a standard one of the same name: the one further from zero wins.
float Input::AxisValue(std::string_view name, bool raw) const {
    VirtualAxis* v = VirtualAxisReference(name);
    std::optional<float> standard = StandardAxis(name, raw);
    if (!v && !standard) {
        ReportUnknown("axis", name);
        return 0;
    }
    if (!v) return *standard;
    if (!standard) return v->GetValue();
    // The sign does not matter: -0.8 beats 0.5. On a tie the virtual axis wins.
    return std::abs(*standard) > std::abs(v->GetValue()) ? *standard : v->GetValue();
}

// Either source is enough: a virtual button named "Fire1" adds to the built-in one instead of
// replacing it. An unknown name is reported and reads as false, as in the two queries below.
bool Input::GetButton(std::string_view name) const {
    VirtualButton* v = VirtualButtonReference(name);
    bool standard = name == "Fire1";
    if (!v && !standard) ReportUnknown("button", name);
    return (v && v->GetButton()) || (standard && fire1_.held);
}
bool Input::GetButtonDown(std::string_view name) const {
    VirtualButton* v = VirtualButtonReference(name);
    bool standard = name == "Fire1";
    if (!v && !standard) ReportUnknown("button", name);
    return (v && v->GetButtonDown()) || (standard && fire1_.down);
}
bool Input::GetButtonUp(std::string_view name) const {
    VirtualButton* v = VirtualButtonReference(name);
    bool standard = name == "Fire1";
    if (!v && !standard) ReportUnknown("button", name);
    return (v && v->GetButtonUp()) || (standard && fire1_.up);
}

namespace {

// The axes and the buttons are kept alike: one registry per kind, by name.
template <class Map, class T>
bool RegisterNamed(Map& map, std::shared_ptr<T> item, const char* kind) {
    // Refuses a null item silently and a taken name with a log entry; the item registered first
    // stays.
    if (!item) return false;
    if (map.count(item->name())) {
        Log::Error("There is already a virtual {} named {} registered.", kind, item->name());
        return false;
    }
    // The key is copied out first because the item itself is moved in the same call.
    std::string name = item->name();
    map.emplace(std::move(name), std::move(item));
    return true;
}

template <class Map>
auto* FindNamed(const Map& map, std::string_view name) {
    // Searching by string_view without building a string needs a map with a transparent
    // comparison. The result is a plain pointer that does not keep the item alive.
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

template <class Map>
void EraseNamed(Map& map, std::string_view name) {
    // An unknown name does nothing. Only the map's share is released, so others holding the item
    // can go on using it.
    if (auto it = map.find(name); it != map.end()) map.erase(it);
}

}  // namespace

std::shared_ptr<VirtualAxis> Input::CreateVirtualAxis(std::string name) {
    auto axis = std::make_shared<VirtualAxis>(std::move(name));
    // The pointer is passed as a copy, so the registry and the caller share the axis. If the name
    // is taken, the new one is discarded and null returned.
    return RegisterVirtualAxis(axis) ? axis : nullptr;
}

bool Input::RegisterVirtualAxis(std::shared_ptr<VirtualAxis> axis) { return RegisterNamed(axes_, std::move(axis), "axis"); }
void Input::UnRegisterVirtualAxis(std::string_view name) { EraseNamed(axes_, name); }
// Knows only registered virtual axes: "Horizontal" works in GetAxis, yet is false here unless
// someone registered it.
bool Input::AxisExists(std::string_view name) const { return FindNamed(axes_, name) != nullptr; }
VirtualAxis* Input::VirtualAxisReference(std::string_view name) const { return FindNamed(axes_, name); }

// Returns false when no virtual axis has that name; standard axes cannot be set this way.
bool Input::SetAxis(std::string_view name, float value) {
    VirtualAxis* a = VirtualAxisReference(name);
    if (a) a->Update(value);
    return a != nullptr;
}

std::shared_ptr<VirtualButton> Input::CreateVirtualButton(std::string name) {
    auto button = std::make_shared<VirtualButton>(std::move(name));
    return RegisterVirtualButton(button) ? button : nullptr;
}

bool Input::RegisterVirtualButton(std::shared_ptr<VirtualButton> button) {
    return RegisterNamed(buttons_, std::move(button), "button");
}
// BeginFrame advances only registered buttons, so after this the button's down and up no longer
// change by themselves.
void Input::UnRegisterVirtualButton(std::string_view name) { EraseNamed(buttons_, name); }
bool Input::ButtonExists(std::string_view name) const { return FindNamed(buttons_, name) != nullptr; }
VirtualButton* Input::VirtualButtonReference(std::string_view name) const { return FindNamed(buttons_, name); }

}  // namespace engine
