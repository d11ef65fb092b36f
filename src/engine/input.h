#pragma once
// The player's input in one world: touches, the mouse (also presented as a
// touch), keys, and the registry of named virtual axes and buttons that on-screen
// controls publish. A backend (SDL, the headless runner, tests) feeds events
// between frames; they take effect in BeginFrame, so a "down" or "up" lasts
// exactly one frame. Positions are screen pixels, origin bottom-left, y up.

#include "engine/math.h"
#include "engine/world.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    // A game controller's buttons, named by their place on the pad.
    GamepadA, GamepadB, GamepadX, GamepadY, GamepadBack, GamepadStart,
    GamepadLeftShoulder, GamepadRightShoulder,
    GamepadDPadUp, GamepadDPadDown, GamepadDPadLeft, GamepadDPadRight,
    Count
};

// "Escape", "LeftArrow", "P", "F11", "Alpha1" ...; KeyCodeFromName accepts any case.
std::string_view KeyCodeName(KeyCode key);
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position{0, 0};
    Vector2 deltaPosition{0, 0};  // movement since the previous frame
};

// A named axis whose value an on-screen control sets (a stick's deflection).
class VirtualAxis {
public:
    explicit VirtualAxis(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    float GetValue() const { return value_; }
    void Update(float value) { value_ = value; }

private:
    std::string name_;
    float value_ = 0;
};

// A named button that an on-screen control presses and releases. Like a key,
// a press or release shows as down/up during the frame that follows it.
class VirtualButton {
public:
    explicit VirtualButton(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void Pressed();
    void Released();
    bool GetButton() const { return held_; }
    bool GetButtonDown() const { return down_; }
    bool GetButtonUp() const { return up_; }

private:
    friend class Input;
    void Advance();
    std::string name_;
    bool held_ = false, pendingDown_ = false, pendingUp_ = false, down_ = false, up_ = false;
};

class Input final : public Service {
public:
    // The mouse's finger id while it is presented as a touch, and its UI pointer id.
    static constexpr int kMouseFingerId = -1;
    static constexpr int kMouseButtons = 3;
    // Degrees-free units per pixel of mouse movement for "Mouse X" / "Mouse Y".
    static constexpr float kMouseAxisScale = 0.1f;
    // How fast "Horizontal" / "Vertical" follow the keys, in units per second.
    static constexpr float kKeyAxisSpeed = 3.0f;

    int order() const override { return -200; }
    void BeginFrame(World& world) override;

    // The input of the current world.
    static Input& Current();

    // Screen size in pixels (the backend sets it on start and on every resize).
    void SetScreenSize(int width, int height);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    // While the left button is held the mouse also appears in touches() with
    // kMouseFingerId, so touch-driven controls work on a desktop.
    bool mouseAsTouch = true;

    // Events from the backend, applied in order at the next BeginFrame.
    void FeedTouch(int fingerId, TouchPhase phase, Vector2 position);
    void FeedMouseMove(Vector2 position);
    void FeedMouseButton(int button, bool down);
    void FeedKey(KeyCode key, bool down);
    // A game controller's stick or trigger, -1 .. 1 (triggers 0 .. 1); it reads
    // as the axis "Gamepad LeftX", "Gamepad LeftY" (up positive), "Gamepad RightX",
    // "Gamepad RightY", "Gamepad TriggerLeft" or "Gamepad TriggerRight".
    enum class GamepadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };
    void FeedGamepadAxis(GamepadAxis axis, float value);

    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
    const std::vector<Touch>& touches() const { return touches_; }

    Vector2 mousePosition() const { return mousePosition_; }
    Vector2 mouseDelta() const { return mousePosition_ - mouseAtFrameStart_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    bool GetKey(KeyCode key) const { return keys_[Index(key)].held; }
    bool GetKeyDown(KeyCode key) const { return keys_[Index(key)].down; }
    bool GetKeyUp(KeyCode key) const { return keys_[Index(key)].up; }
    bool anyKey() const;
    bool anyKeyDown() const;

    // Named axes: a registered virtual axis, or a standard one ("Horizontal",
    // "Vertical" from the arrows and WASD, "Mouse X", "Mouse Y" from the mouse).
    // When both exist, the one further from zero wins. An unknown name reads 0
    // and is reported once.
    float GetAxis(std::string_view name) const;
    // Without the keys' smoothing: -1, 0 or 1 for key axes.
    float GetAxisRaw(std::string_view name) const;
    // Named buttons: registered virtual buttons, or the standard "Fire1" (left
    // mouse button or left control).
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    // The virtual registry. Registering a taken name fails with an error logged.
    std::shared_ptr<VirtualAxis> CreateVirtualAxis(std::string name);
    bool RegisterVirtualAxis(std::shared_ptr<VirtualAxis> axis);
    void UnRegisterVirtualAxis(std::string_view name);
    bool AxisExists(std::string_view name) const;
    VirtualAxis* VirtualAxisReference(std::string_view name) const;
    // Sets a registered virtual axis; false when none has that name.
    bool SetAxis(std::string_view name, float value);

    std::shared_ptr<VirtualButton> CreateVirtualButton(std::string name);
    bool RegisterVirtualButton(std::shared_ptr<VirtualButton> button);
    void UnRegisterVirtualButton(std::string_view name);
    bool ButtonExists(std::string_view name) const;
    VirtualButton* VirtualButtonReference(std::string_view name) const;

private:
    struct Held {
        bool held = false, down = false, up = false;
    };
    struct Event {
        enum class Kind { Key, MouseMove, MouseButton, Touch, GamepadAxis } kind;
        int code = 0;  // key, button or finger id
        bool down = false;
        TouchPhase phase = TouchPhase::Began;
        Vector2 position{0, 0};  // a gamepad axis's value in x
    };
    struct KeyAxis {
        KeyCode positive, negative, altPositive, altNegative;
        float value = 0;
    };

    static size_t Index(KeyCode key) { return static_cast<size_t>(key); }
    void AdvanceTouches();
    void ApplyEvents();
    void ApplyKey(const Event& e);
    void ApplyMouseButton(const Event& e, std::vector<Event>& later, std::set<int>& blocked);
    void ApplyTouch(const Event& e, std::vector<Event>& later, std::set<int>& blocked);
    void UpdateKeyAxes(float dt);
    float RawKeyAxis(const KeyAxis& axis) const;
    const KeyAxis* FindKeyAxis(std::string_view name) const;
    std::optional<float> StandardAxis(std::string_view name, bool raw) const;
    float AxisValue(std::string_view name, bool raw) const;
    void ReportUnknown(std::string_view what, std::string_view name) const;
    Touch* FindTouch(int fingerId);

    int screenWidth_ = 1280, screenHeight_ = 720;
    std::vector<Event> pending_;
    std::vector<Touch> touches_;
    std::array<Held, static_cast<size_t>(KeyCode::Count)> keys_{};
    std::array<Held, kMouseButtons> mouse_{};
    Vector2 mousePosition_{0, 0};
    Vector2 mouseAtFrameStart_{0, 0};
    Held fire1_;
    std::array<float, static_cast<size_t>(GamepadAxis::Count)> gamepadAxes_{};
    std::array<KeyAxis, 2> keyAxes_{{{KeyCode::RightArrow, KeyCode::LeftArrow, KeyCode::D, KeyCode::A},
                                     {KeyCode::UpArrow, KeyCode::DownArrow, KeyCode::W, KeyCode::S}}};
    std::map<std::string, std::shared_ptr<VirtualAxis>, std::less<>> axes_;
    std::map<std::string, std::shared_ptr<VirtualButton>, std::less<>> buttons_;
    mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace engine
