/*
 * Connects a window to a game world: SDL events become input, screen and pause changes in the
 * world, which also gets a renderer on the window's device. After Open, a frame loop calls
 * PumpEvents, which attaches a world it has not met, handles the queue and then publishes the
 * window size; NextDeltaTime gives the step and Present shows the frame. The runner does not own
 * the world, so it keeps a plain pointer with a weak token beside it. Opening and resuming restart
 * the clock, which keeps idle time out of the next step.
 */
#include "engine/backend/WindowedRunner.h"

#include "engine/backend/CanvasPainter.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/screen.h"

#include <SDL2/SDL.h>

namespace engine::backend {

namespace {
constexpr float kNominalFrame = 1.0f / 60.0f;
constexpr int kMaxEventsPerPump = 1000;

KeyCode ToKeyCode(SDL_Keycode key) {
    // These ranges are mapped by offset, so KeyCode must keep A to Z, Alpha0 to Alpha9 and F1 to
    // F12 consecutive, as SDL does: SDLK_c is SDLK_a + 2 and becomes KeyCode::A + 2. A key in no
    // range and no case, F13 for one, ends as None, which HandleEvent drops.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE: case SDLK_AC_BACK: return KeyCode::Escape;  // the phone's back key arrives as AC_BACK
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
    }
}

KeyCode ToGamepadKey(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return KeyCode::GamepadA;
    case SDL_CONTROLLER_BUTTON_B: return KeyCode::GamepadB;
    case SDL_CONTROLLER_BUTTON_X: return KeyCode::GamepadX;
    case SDL_CONTROLLER_BUTTON_Y: return KeyCode::GamepadY;
    case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::GamepadBack;
    case SDL_CONTROLLER_BUTTON_START: return KeyCode::GamepadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KeyCode::GamepadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KeyCode::GamepadRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::GamepadDPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyCode::GamepadDPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyCode::GamepadDPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyCode::GamepadDPadRight;
    default: return KeyCode::None;
    }
}

// SDL counts left 1, middle 2, right 3, while the game side gets right as 1 and middle as 2. Side
// buttons give -1, and HandleEvent then feeds neither the button nor its position.
int ToMouseButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

// Lives in the attached world so that the runner can tell whether that world still exists.
class AttachToken final : public Service {
public:
    // The number is never read; only the lifetime counts. The runner keeps a weak pointer to it,
    // which expires when this service goes with its world.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

}  // namespace

WindowedRunner::WindowedRunner() : window_(std::make_shared<Window>()), painter_(std::make_shared<CanvasPainter>()) {}

WindowedRunner::~WindowedRunner() { Close(); }

bool WindowedRunner::Open(const WindowOptions& options, std::string* error) {
    restartClock_ = true;
    paused_ = false;
    if (!window_->Open(options, error)) return false;
    // Controllers are optional: without the subsystem the game plays by touch, mouse and keys.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) Log::Info("no game controller support: {}", SDL_GetError());
    return true;
}

void WindowedRunner::CloseControllers() {
    for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
    controllers_.clear();
}

void WindowedRunner::HandleController(World& world, const SDL_Event& event) {
    Input& input = world.Get<Input>();
    switch (event.type) {
    // The two device events number controllers differently: ADDED carries a device index, good for
    // opening, REMOVED an instance id. The id is therefore stored beside the handle at opening.
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which)) {
            controllers_.emplace_back(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)), c);
            Log::Info("game controller: {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed");
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(controllers_, [&](const auto& entry) {
            if (entry.first != event.cdevice.which) return false;
            SDL_GameControllerClose(entry.second);
            return true;
        });
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        input.FeedKey(ToGamepadKey(event.cbutton.button), event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        // Scales the 16-bit value so that full deflection, 32767, gives 1 and 16384 about 0.5. No
        // dead zone is applied here.
        float v = static_cast<float>(event.caxis.value) / 32767.0f;
        switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: input.FeedGamepadAxis(Input::GamepadAxis::LeftX, v); break;
        // SDL counts the sticks' y downwards; the game's axes are up positive.
        case SDL_CONTROLLER_AXIS_LEFTY: input.FeedGamepadAxis(Input::GamepadAxis::LeftY, -v); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: input.FeedGamepadAxis(Input::GamepadAxis::RightX, v); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: input.FeedGamepadAxis(Input::GamepadAxis::RightY, -v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: input.FeedGamepadAxis(Input::GamepadAxis::TriggerLeft, v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: input.FeedGamepadAxis(Input::GamepadAxis::TriggerRight, v); break;
        default: break;
        }
        break;
    }
    default:
        break;
    }
}

void WindowedRunner::Close() {
    CloseControllers();
    // The world's Device was given the raw window handle, so that is cleared before the window is
    // destroyed.
    if (World* world = attachedWorld())
        if (auto* device = world->FindService<Device>()) device->SetWindow(nullptr);
    window_->Close();
    attached_ = nullptr;
}

// The token settles whether the pointer may be used: a new world can be allocated at the old one's
// address, so comparing pointers alone would not tell them apart.
World* WindowedRunner::attachedWorld() const { return attachedAlive_.expired() ? nullptr : attached_; }

Renderer& WindowedRunner::Attach(World& world) {
    Renderer* renderer = world.FindService<Renderer>();
    // Attaching the same world again finds the renderer in place and does not add a second canvas
    // layer. The layer's closure shares the painter instead of capturing the runner, so it can
    // outlive the runner.
    if (!renderer) {
        renderer = &world.AddService<Renderer>(window_->device());
        std::shared_ptr<CanvasPainter> painter = painter_;
        renderer->AddLayer2D(0, [painter](World& w, GraphicsDevice& device) { painter->Draw(w, device); });
    }
    renderer->showStats = showStats_;
    Screen& screen = world.Get<Screen>();
    // The world may outlive the window, so the handler holds it weakly.
    std::weak_ptr<Window> weak = window_;
    screen.SetFullScreenHandler([weak, &screen](bool value) {
        if (auto w = weak.lock()) {
            w->SetFullScreen(value);
            screen.ReportFullScreen(w->fullScreen());
        }
    });
    // The device service switches full screen on the window itself.
    Device& device = world.Get<Device>();
    device.SetWindow(window_->handle());
    device.recording = false;
    attached_ = &world;
    attachedAlive_ = world.Get<AttachToken>().alive;
    SyncScreen(world);
    return *renderer;
}

void WindowedRunner::SyncScreen(World& world) {
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    if (w <= 0 || h <= 0) return;  // minimised: keep the last size
    Screen& screen = world.Get<Screen>();
    screen.SetSize(w, h);
    screen.ReportFullScreen(window_->fullScreen());
    world.Get<Input>().SetScreenSize(w, h);
}

// Window coordinates may be coarser than pixels, and they run downwards. With a 1280x720 window
// drawn at 2560x1440 both factors are 2, so (100, 50) becomes (200, 1440 - 100) = (200, 1340). A
// window size of 0 gives a factor of 1 instead of a division by zero.
Vector2 WindowedRunner::ToScreen(float windowX, float windowY) const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_->handle(), &ww, &wh);
    window_->DrawableSize(dw, dh);
    float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    return {windowX * sx, static_cast<float>(dh) - windowY * sy};
}

bool WindowedRunner::PumpEvents(World& world) {
    if (!window_->isOpen()) return false;
    // Attaching here lets the caller switch worlds just by pumping another one; a world that lost
    // its renderer is attached again.
    if (attachedWorld() != &world || !world.FindService<Renderer>()) Attach(world);
    // Passing null leaves the event in the queue for the loop below. A paused game thus wakes
    // early for an event and otherwise about ten times a second.
    if (paused_) SDL_WaitEventTimeout(nullptr, 100);
    bool running = true;
    SDL_Event event;
    for (int i = 0; i < kMaxEventsPerPump && SDL_PollEvent(&event); ++i) {
        if (event.type == SDL_QUIT) running = false;
        HandleEvent(world, event);
    }
    SyncScreen(world);
    return running;
}

void WindowedRunner::HandleEvent(World& world, const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            SetPaused(world, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            SetPaused(world, false);
            break;
        default:
            break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        SetPaused(world, true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        SetPaused(world, false);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = event.type == SDL_KEYDOWN;
        // Held keys send repeats, which would flip the mode back and forth. F11 still goes on to
        // the game as a key below.
        if (down && event.key.keysym.sym == SDLK_F11 && !event.key.repeat) SetFullScreen(!window_->fullScreen());
        KeyCode key = ToKeyCode(event.key.keysym.sym);
        if (key != KeyCode::None && !event.key.repeat) world.Get<Input>().FeedKey(key, down);
        break;
    }
    // SDL copies touches into mouse events too; the touch events carry them once.
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID)
            world.Get<Input>().FeedMouseMove(
                ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && ToMouseButton(event.button.button) >= 0) {
            Input& input = world.Get<Input>();
            // The position goes first so that the press happens where the click was, even if no
            // motion event came before it.
            input.FeedMouseMove(ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            input.FeedMouseButton(ToMouseButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        HandleController(world, event);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Unlike mouse positions these need no window size: (0.25, 0.25) on 1280x720 pixels gives
        // x 320 and y 0.75 * 720 = 540.
        int dw = 0, dh = 0;
        window_->DrawableSize(dw, dh);
        // Finger positions are fractions of the window, y down.
        Vector2 p(event.tfinger.x * static_cast<float>(dw), (1.0f - event.tfinger.y) * static_cast<float>(dh));
        TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
        // Finger ids are 64-bit and arbitrary; the low bits stay distinct among the fingers down at once.
        world.Get<Input>().FeedTouch(static_cast<int>(event.tfinger.fingerId & 0x3fffffff), phase, p);
        break;
    }
    default:
        break;
    }
}

void WindowedRunner::SetPaused(World& world, bool paused) {
    // Losing focus and being minimised can come together; the second changes nothing, so the
    // callback and the world hear of one pause.
    if (paused == paused_) return;
    paused_ = paused;
    if (!paused) restartClock_ = true;
    Log::Info("application {}", paused ? "paused" : "resumed");
    if (onPauseChanged) onPauseChanged(paused);
    world.Get<Screen>().ReportPaused(paused);
}

float WindowedRunner::NextDeltaTime() {
    std::uint64_t now = SDL_GetPerformanceCounter();
    float dt = kNominalFrame;
    // Subtracting the integer counters before converting keeps precision that a float of the raw
    // count would lose: 16,666,667 ticks at 1,000,000,000 per second give about 0.0167. The result
    // is not capped, and each call moves the reference, so call it once per frame.
    if (!restartClock_ && lastCounter_ != 0)
        dt = static_cast<float>(static_cast<double>(now - lastCounter_) /
                                static_cast<double>(SDL_GetPerformanceFrequency()));
    restartClock_ = false;
    lastCounter_ = now;
    return dt;
}

void WindowedRunner::Present() { window_->Present(); }

// `error` may be null. The pixels come from the device's frame target, so the frame need not have
// been presented first.
bool WindowedRunner::ReadFrame(Image& out, std::string* error) {
    if (!window_->isOpen() || !window_->device()) {
        if (error) *error = "no window is open";
        return false;
    }
    return window_->device()->ReadFrame(out, error);
}

bool WindowedRunner::Screenshot(const std::string& path, std::string* error) {
    Image frame;
    if (!ReadFrame(frame, error)) return false;
    return WritePng(frame, path, error);
}

// The choice is kept for worlds attached later, as Attach copies it to their renderer.
void WindowedRunner::SetShowStats(bool value) {
    showStats_ = value;
    if (World* world = attachedWorld())
        if (Renderer* r = world->FindService<Renderer>()) r->showStats = value;
}

void WindowedRunner::SetFullScreen(bool value) {
    window_->SetFullScreen(value);
    // Reads the state back instead of passing `value` on, since the switch can fail and is ignored
    // offscreen.
    if (World* world = attachedWorld()) world->Get<Screen>().ReportFullScreen(window_->fullScreen());
}

}  // namespace engine::backend
