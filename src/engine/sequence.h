#pragma once
// Timed sequences: C++20 coroutines owned by a behaviour and run by the world.
//
//     engine::Sequence GameManager::Opening() {
//         co_await engine::Wait(stationCharactersInTime);
//         co_await engine::NextFrame();
//         co_await engine::WaitUntil([&] { return request->isDone(); });
//     }
//     StartSequence(Opening());
//
// A sequence runs at once up to its first wait. It is stopped (its frame
// destroyed) when its behaviour's object is deactivated or destroyed; disabling
// the behaviour alone does not stop it.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class World;
class Behaviour;

enum class WaitKind { None, ScaledTime, RealTime, NextFrame, NextPhysicsStep, Until, Child };

struct SequenceWait {
    WaitKind kind = WaitKind::None;
    double until = 0;        // ScaledTime / RealTime: the clock value to reach
    long frame = 0;          // NextFrame: resume in a later frame than this
    long step = 0;           // NextPhysicsStep: resume after a later step than this
    std::function<bool()> predicate;
    std::shared_ptr<const bool> childDone;
};

class Sequence {
public:
    struct promise_type {
        World* world = nullptr;
        Behaviour* owner = nullptr;
        SequenceWait wait;
        std::shared_ptr<bool> done = std::make_shared<bool>(false);

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            *done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    ~Sequence();

    // Gives up ownership of the coroutine (to the world's scheduler).
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // `co_await child` runs the child within the same owner and resumes when it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    void await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// Awaitables.
// Wait and WaitRealtime have constructors so that `Wait(2.0f)` also builds
// with compilers that lack parenthesised aggregate initialisation (clang 14,
// used for fuzzing).
struct Wait {  // scaled seconds: held while the time scale is 0
    explicit Wait(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitRealtime {  // unscaled seconds
    explicit WaitRealtime(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {  // checked once per frame; an asynchronous operation is awaited this way
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// Awaits anything with isDone(): an HTTP request, a scene load.
template <class Operation>
WaitUntil WaitFor(std::shared_ptr<Operation> op) {
    return WaitUntil{[op] { return op->isDone(); }};
}

}  // namespace engine
