#pragma once
// Tweens: move, rotate and scale an object over time, described by named
// parameters and standard easing names, e.g.
//
//     Tween::MoveTo(door, {{"x", 1.2f}, {"time", 0.5f}, {"easetype", "linear"}, {"islocal", true}});
//
// The rules (defaults, "from" tweens, conflicts, time scale) are in docs/engine-services.md.

#include "engine/world.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

enum class EaseType {
    linear,
    easeInQuad, easeOutQuad, easeInOutQuad,
    easeInCubic, easeOutCubic, easeInOutCubic,
    easeInQuart, easeOutQuart, easeInOutQuart,
    easeInQuint, easeOutQuint, easeInOutQuint,
    easeInSine, easeOutSine, easeInOutSine,
    easeInExpo, easeOutExpo, easeInOutExpo,
    easeInCirc, easeOutCirc, easeInOutCirc,
    easeInBack, easeOutBack, easeInOutBack,
    easeInElastic, easeOutElastic, easeInOutElastic,
    easeInBounce, easeOutBounce, easeInOutBounce,
    spring,
    punch,
};

// The eased value between start and end at t in 0..1 (t is clamped). Every ease
// returns start at t = 0 and end at t = 1, except punch, which kicks towards
// end and settles back on start.
float Ease(EaseType type, float start, float end, float t);
// The ease of a standard name ("easeOutExpo", "spring", ...), compared without
// regard to case; false for an unknown name.
bool ParseEaseType(std::string_view name, EaseType& out);
std::string_view EaseTypeName(EaseType type);

// One named tween parameter: a number, a text, a vector, a flag or a callback.
class TweenArg {
public:
    using Callback = std::function<void()>;
    using Value = std::variant<float, std::string, Vector3, bool, Callback>;

    TweenArg(float v) : value(v) {}
    TweenArg(double v) : value(static_cast<float>(v)) {}
    TweenArg(int v) : value(static_cast<float>(v)) {}
    TweenArg(bool v) : value(v) {}
    TweenArg(const char* v) : value(std::string(v)) {}
    TweenArg(std::string v) : value(std::move(v)) {}
    TweenArg(const Vector3& v) : value(v) {}
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<void, F&> &&
                                                !std::is_convertible_v<F, std::string> &&
                                                !std::is_arithmetic_v<std::decay_t<F>>>>
    TweenArg(F&& f) : value(Callback(std::forward<F>(f))) {}

    Value value;
};

// The named parameters of one tween, in the order given.
class TweenArgs {
public:
    TweenArgs() = default;
    TweenArgs(std::initializer_list<std::pair<std::string, TweenArg>> entries) : entries_(entries) {}
    void Set(std::string name, TweenArg value) { entries_.emplace_back(std::move(name), std::move(value)); }
    const std::vector<std::pair<std::string, TweenArg>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, TweenArg>> entries_;
};

// What a tween changes. A new tween replaces a running one of the same kind on
// the same object when it begins.
enum class TweenKind { Move, Rotate, Scale };

// Runs the tweens of a world in the AfterUpdate hook.
class TweenService final : public Service {
public:
    TweenService();
    ~TweenService() override;

    enum class Operation { MoveTo, MoveFrom, MoveBy, RotateTo, RotateFrom, ScaleTo, ScaleFrom };

    void Start(Operation op, GameObject* target, const TweenArgs& args);
    // Drops the object's tweens (waiting ones too) without their oncomplete.
    void Stop(const GameObject* target);
    void Stop(const GameObject* target, TweenKind kind);
    void StopAll();
    // Tweens of the object still waiting or running.
    int Count(const GameObject* target) const;
    int Count() const { return static_cast<int>(tweens_.size()); }

    void AfterUpdate(World& world) override;
    void OnObjectDestroyed(World& world, GameObject& object) override;

private:
    struct Running;
    void Begin(Running& t);
    void Apply(Running& t, float eased01, bool finished);

    std::vector<std::unique_ptr<Running>> tweens_;
};

// The tween operations on the current world's TweenService.
class Tween {
public:
    static void MoveTo(GameObject* target, const TweenArgs& args);
    // Puts the object at the given place at once, then moves it back to where it was.
    static void MoveFrom(GameObject* target, const TweenArgs& args);
    // Moves by "amount" (or "x", "y", "z").
    static void MoveBy(GameObject* target, const TweenArgs& args);
    // Euler angles in degrees, each axis the shorter way round.
    static void RotateTo(GameObject* target, const TweenArgs& args);
    static void RotateFrom(GameObject* target, const TweenArgs& args);
    // Always in local scale.
    static void ScaleTo(GameObject* target, const TweenArgs& args);
    static void ScaleFrom(GameObject* target, const TweenArgs& args);
    static void Stop(GameObject* target);
    static void Stop(GameObject* target, TweenKind kind);
    static int Count(GameObject* target);
};

}  // namespace engine
