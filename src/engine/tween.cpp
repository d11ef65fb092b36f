/*
 * Moves, turns and scales objects over time from named parameters. Start turns the parameters into
 * a Running record and queues it. AfterUpdate advances the records, calls Begin once a delay has
 * passed and Apply to write the eased value to the Transform, then drops finished records and runs
 * their callbacks. Start values are read at Begin, so a delayed tween sets out from wherever the
 * object is by then. The Tween functions at the end pass each call to the service of the object's
 * world.
 */
#include "engine/tween.h"

#include "engine/log.h"
#include "engine/transform.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace engine {

namespace {

constexpr float kBackOvershoot = 1.70158f;
constexpr float kElasticPeriod = 0.3f;
// Frame times are summed in double from float steps; ten steps of 0.1 s must
// end a 1 s tween on the tenth frame, not the eleventh.
constexpr double kTimeTolerance = 1e-6;

// Pieces of parabolas with one steepness, 7.5625 being 2.75 squared, that meet at height 1. At t =
// 1 / 2.75 the first gives 7.5625 / 7.5625 = 1, and the second starts there at 7.5625 * (0.5 /
// 2.75)^2 + 0.75 = 0.25 + 0.75 = 1. Changing one constant alone opens a jump between arcs.
float BounceOut(float c, float t) {
    if (t < 1.0f / 2.75f) return c * (7.5625f * t * t);
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return c * (7.5625f * t * t + 0.75f);
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return c * (7.5625f * t * t + 0.9375f);
    }
    t -= 2.625f / 2.75f;
    return c * (7.5625f * t * t + 0.984375f);
}

// The same curve run backwards and upside down: it starts at c - c = 0 and ends at c.
float BounceIn(float c, float t) { return c - BounceOut(c, 1.0f - t); }

// The offset of the elastic sine so that it starts at a zero crossing.
float ElasticShift(float period) { return period / 4.0f; }

// Out and back: a damped sine that is zero at both ends.
float Punch01(float t) {
    // The end needs this test, since 1 / 0.3 is not a whole number of periods and the sine is not
    // at zero there.
    if (t <= 0.0f || t >= 1.0f) return 0.0f;
    // At t = 0.075, a quarter period, the sine is 1 and the decay 2^-0.75, so the swing reaches
    // about 0.59 of the full offset.
    return std::pow(2.0f, -10.0f * t) * std::sin(t * 2.0f * Scalar::PI / kElasticPeriod);
}

struct EaseName {
    EaseType type;
    std::string_view name;
};

// Searched in both directions, by ParseEaseType and EaseTypeName. A new ease needs an entry here,
// a larger array size and a case in Ease; without the entry its name is reported as linear.
constexpr std::array<EaseName, 33> kEaseNames{{
    {EaseType::linear, "linear"},
    {EaseType::easeInQuad, "easeInQuad"}, {EaseType::easeOutQuad, "easeOutQuad"},
    {EaseType::easeInOutQuad, "easeInOutQuad"},
    {EaseType::easeInCubic, "easeInCubic"}, {EaseType::easeOutCubic, "easeOutCubic"},
    {EaseType::easeInOutCubic, "easeInOutCubic"},
    {EaseType::easeInQuart, "easeInQuart"}, {EaseType::easeOutQuart, "easeOutQuart"},
    {EaseType::easeInOutQuart, "easeInOutQuart"},
    {EaseType::easeInQuint, "easeInQuint"}, {EaseType::easeOutQuint, "easeOutQuint"},
    {EaseType::easeInOutQuint, "easeInOutQuint"},
    {EaseType::easeInSine, "easeInSine"}, {EaseType::easeOutSine, "easeOutSine"},
    {EaseType::easeInOutSine, "easeInOutSine"},
    {EaseType::easeInExpo, "easeInExpo"}, {EaseType::easeOutExpo, "easeOutExpo"},
    {EaseType::easeInOutExpo, "easeInOutExpo"},
    {EaseType::easeInCirc, "easeInCirc"}, {EaseType::easeOutCirc, "easeOutCirc"},
    {EaseType::easeInOutCirc, "easeInOutCirc"},
    {EaseType::easeInBack, "easeInBack"}, {EaseType::easeOutBack, "easeOutBack"},
    {EaseType::easeInOutBack, "easeInOutBack"},
    {EaseType::easeInElastic, "easeInElastic"}, {EaseType::easeOutElastic, "easeOutElastic"},
    {EaseType::easeInOutElastic, "easeInOutElastic"},
    {EaseType::easeInBounce, "easeInBounce"}, {EaseType::easeOutBounce, "easeOutBounce"},
    {EaseType::easeInOutBounce, "easeInOutBounce"},
    {EaseType::spring, "spring"},
    {EaseType::punch, "punch"},
}};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter because tolower is undefined for the negative values a signed char can
    // hold.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

float Ease(EaseType type, float s, float e, float t) {
    // Outside 0 to 1 the circular eases could take the root of a negative number and the spring
    // would raise a negative base to a fractional power, both giving NaN.
    t = Scalar::Clamp01(t);
    const float c = e - s;
    switch (type) {
        case EaseType::linear: return s + c * t;
        case EaseType::easeInQuad: return c * t * t + s;
        case EaseType::easeOutQuad: return -c * t * (t - 2.0f) + s;
        // The in-out eases built this way double t and join two half-height curves in the middle.
        // Here t = 0.5 becomes 1, then 0, and the result is -c/2 * (0 - 1) + s = s + c/2.
        case EaseType::easeInOutQuad:
            t *= 2.0f;
            if (t < 1.0f) return c / 2.0f * t * t + s;
            t -= 1.0f;
            return -c / 2.0f * (t * (t - 2.0f) - 1.0f) + s;
        case EaseType::easeInCubic: return c * t * t * t + s;
        case EaseType::easeOutCubic: t -= 1.0f; return c * (t * t * t + 1.0f) + s;
        case EaseType::easeInOutCubic:
            t *= 2.0f;
            if (t < 1.0f) return c / 2.0f * t * t * t + s;
            t -= 2.0f;
            return c / 2.0f * (t * t * t + 2.0f) + s;
        case EaseType::easeInQuart: return c * t * t * t * t + s;
        case EaseType::easeOutQuart: t -= 1.0f; return -c * (t * t * t * t - 1.0f) + s;
        case EaseType::easeInOutQuart:
            t *= 2.0f;
            if (t < 1.0f) return c / 2.0f * t * t * t * t + s;
            t -= 2.0f;
            return -c / 2.0f * (t * t * t * t - 2.0f) + s;
        case EaseType::easeInQuint: return c * t * t * t * t * t + s;
        case EaseType::easeOutQuint: t -= 1.0f; return c * (t * t * t * t * t + 1.0f) + s;
        case EaseType::easeInOutQuint:
            t *= 2.0f;
            if (t < 1.0f) return c / 2.0f * t * t * t * t * t + s;
            t -= 2.0f;
            return c / 2.0f * (t * t * t * t * t + 2.0f) + s;
        case EaseType::easeInSine: return -c * std::cos(t * Scalar::PI / 2.0f) + c + s;
        case EaseType::easeOutSine: return c * std::sin(t * Scalar::PI / 2.0f) + s;
        case EaseType::easeInOutSine: return -c / 2.0f * (std::cos(Scalar::PI * t) - 1.0f) + s;
        // 2^-10 is about 0.001 and not 0, so the formula alone would start slightly off s. The Out
        // form has the same gap at t = 1.
        case EaseType::easeInExpo: return t == 0.0f ? s : c * std::pow(2.0f, 10.0f * (t - 1.0f)) + s;
        case EaseType::easeOutExpo: return t == 1.0f ? e : c * (1.0f - std::pow(2.0f, -10.0f * t)) + s;
        case EaseType::easeInOutExpo:
            if (t == 0.0f) return s;
            if (t == 1.0f) return e;
            t *= 2.0f;
            if (t < 1.0f) return c / 2.0f * std::pow(2.0f, 10.0f * (t - 1.0f)) + s;
            t -= 1.0f;
            return c / 2.0f * (2.0f - std::pow(2.0f, -10.0f * t)) + s;
        case EaseType::easeInCirc: return -c * (std::sqrt(1.0f - t * t) - 1.0f) + s;
        case EaseType::easeOutCirc: t -= 1.0f; return c * std::sqrt(1.0f - t * t) + s;
        case EaseType::easeInOutCirc:
            t *= 2.0f;
            if (t < 1.0f) return -c / 2.0f * (std::sqrt(1.0f - t * t) - 1.0f) + s;
            t -= 2.0f;
            return c / 2.0f * (std::sqrt(1.0f - t * t) + 1.0f) + s;
        case EaseType::easeInBack: {
            const float k = kBackOvershoot;
            // Negative while t is below k / (k + 1), about 0.63, so the value first backs away
            // from s by up to about a tenth of c.
            return c * t * t * ((k + 1.0f) * t - k) + s;
        }
        case EaseType::easeOutBack: {
            const float k = kBackOvershoot;
            t -= 1.0f;
            return c * (t * t * ((k + 1.0f) * t + k) + 1.0f) + s;
        }
        case EaseType::easeInOutBack: {
            // Each half is scaled by c/2, which would shrink the swing too; the larger k brings it
            // back to about a tenth of c.
            const float k = kBackOvershoot * 1.525f;
            t *= 2.0f;
            if (t < 1.0f) return c / 2.0f * (t * t * ((k + 1.0f) * t - k)) + s;
            t -= 2.0f;
            return c / 2.0f * (t * t * ((k + 1.0f) * t + k) + 2.0f) + s;
        }
        case EaseType::easeInElastic: {
            if (t == 0.0f) return s;
            if (t == 1.0f) return e;
            const float p = kElasticPeriod, shift = ElasticShift(p);
            t -= 1.0f;
            return -(c * std::pow(2.0f, 10.0f * t) * std::sin((t - shift) * 2.0f * Scalar::PI / p)) + s;
        }
        case EaseType::easeOutElastic: {
            if (t == 0.0f) return s;
            if (t == 1.0f) return e;
            const float p = kElasticPeriod, shift = ElasticShift(p);
            // The quarter-period shift makes the sine -1 at t = 0, where the terms give -c + c + s
            // = s. At t = 1 a remainder of up to 2^-10 of c would be left, hence the early return
            // of e.
            return c * std::pow(2.0f, -10.0f * t) * std::sin((t - shift) * 2.0f * Scalar::PI / p) + c + s;
        }
        case EaseType::easeInOutElastic: {
            if (t == 0.0f) return s;
            if (t == 1.0f) return e;
            const float p = kElasticPeriod * 1.5f, shift = ElasticShift(p);
            // t now runs from -1 to 1. At the join, t = 0, the wave is -1 and both branches give s
            // + c/2.
            t = t * 2.0f - 1.0f;
            const float wave = std::sin((t - shift) * 2.0f * Scalar::PI / p);
            if (t < 0.0f) return -0.5f * (c * std::pow(2.0f, 10.0f * t) * wave) + s;
            return c * std::pow(2.0f, -10.0f * t) * wave * 0.5f + c + s;
        }
        case EaseType::easeInBounce: return BounceIn(c, t) + s;
        case EaseType::easeOutBounce: return BounceOut(c, t) + s;
        case EaseType::easeInOutBounce:
            if (t < 0.5f) return BounceIn(c, t * 2.0f) * 0.5f + s;
            return BounceOut(c, t * 2.0f - 1.0f) * 0.5f + c * 0.5f + s;
        case EaseType::spring: {
            // At t = 1 the wave's factor is 0 and the rest is 1, so the curve ends on e. On the
            // way it overshoots: t = 0.5 gives about (0.157 + 0.5) * 1.6 = 1.05.
            const float k = (std::sin(t * Scalar::PI * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) *
                            (1.0f + 1.2f * (1.0f - t));
            return s + c * k;
        }
        case EaseType::punch: return s + c * Punch01(t);
    }
    return s + c * t;
}

// On failure out is left as it was, so the caller chooses the fallback.
bool ParseEaseType(std::string_view name, EaseType& out) {
    for (const EaseName& n : kEaseNames)
        if (EqualsIgnoreCase(n.name, name)) {
            out = n.type;
            return true;
        }
    return false;
}

std::string_view EaseTypeName(EaseType type) {
    for (const EaseName& n : kEaseNames)
        if (n.type == type) return n.name;
    return "linear";
}

// --- the service ------------------------------------------------------------

struct TweenService::Running {
    Ref<GameObject> target;
    // Only compared, never followed: Begin, Stop and Count find an object's tweens by this
    // address.
    const GameObject* raw = nullptr;
    Operation op = Operation::MoveTo;
    TweenKind kind = TweenKind::Move;
    float duration = 1.0f;
    float delay = 0.0f;
    EaseType ease = EaseType::easeOutExpo;
    bool isLocal = false;
    bool ignoreTimeScale = false;
    TweenArg::Callback oncomplete;
    // End values for the To operations, offsets for MoveBy and, once Start has swapped them, the
    // original values for the From operations.
    std::array<std::optional<float>, 3> given;  // the axes named by the call
    Vector3 start{0, 0, 0};
    Vector3 end{0, 0, 0};
    long createdFrame = 0;
    double elapsed = 0;  // since the call, on the tween's own clock, delay included
    bool begun = false;
    bool dead = false;
};

namespace {

const char* OperationName(TweenService::Operation op) {
    switch (op) {
        case TweenService::Operation::MoveTo: return "MoveTo";
        case TweenService::Operation::MoveFrom: return "MoveFrom";
        case TweenService::Operation::MoveBy: return "MoveBy";
        case TweenService::Operation::RotateTo: return "RotateTo";
        case TweenService::Operation::RotateFrom: return "RotateFrom";
        case TweenService::Operation::ScaleTo: return "ScaleTo";
        case TweenService::Operation::ScaleFrom: return "ScaleFrom";
    }
    return "?";
}

TweenKind KindOf(TweenService::Operation op) {
    switch (op) {
        case TweenService::Operation::RotateTo:
        case TweenService::Operation::RotateFrom: return TweenKind::Rotate;
        case TweenService::Operation::ScaleTo:
        case TweenService::Operation::ScaleFrom: return TweenKind::Scale;
        default: return TweenKind::Move;
    }
}

bool IsFrom(TweenService::Operation op) {
    return op == TweenService::Operation::MoveFrom || op == TweenService::Operation::RotateFrom ||
           op == TweenService::Operation::ScaleFrom;
}

// The vector parameter that names all three axes at once for this operation.
const char* VectorParameter(TweenService::Operation op) {
    // These names must be lower case, because Start compares them with lowered parameter names.
    if (op == TweenService::Operation::MoveBy) return "amount";
    switch (KindOf(op)) {
        case TweenKind::Move: return "position";
        case TweenKind::Rotate: return "rotation";
        case TweenKind::Scale: return "scale";
    }
    return "position";
}

Vector3 Read(const Transform& t, TweenKind kind, bool local) {
    switch (kind) {
        case TweenKind::Move: return local ? t.localPosition() : t.position();
        case TweenKind::Rotate: return local ? t.localEulerAngles() : t.eulerAngles();
        // Scale ignores the local flag here and in Write, as Transform has no setter for world
        // scale.
        case TweenKind::Scale: return t.localScale();
    }
    return {};
}

void Write(Transform& t, TweenKind kind, bool local, const Vector3& v) {
    switch (kind) {
        case TweenKind::Move: local ? t.SetLocalPosition(v) : t.SetPosition(v); break;
        case TweenKind::Rotate: local ? t.SetLocalEulerAngles(v) : t.SetEulerAngles(v); break;
        case TweenKind::Scale: t.SetLocalScale(v); break;
    }
}

template <class T>
const T* As(const TweenArg& arg, const char* op, const GameObject& target, const std::string& name, const char* what) {
    // Nothing is converted: a value of another type is logged and skipped, and the caller keeps
    // its default.
    if (const T* v = std::get_if<T>(&arg.value)) return v;
    Log::Error("Tween {} on '{}': parameter \"{}\" expects {}; ignored", op, target.name, name, what);
    return nullptr;
}

}  // namespace

// Defined below Running because destroying the unique_ptrs in tweens_ needs the complete type.
TweenService::TweenService() = default;
TweenService::~TweenService() = default;

void TweenService::Start(Operation op, GameObject* target, const TweenArgs& args) {
    const char* opName = OperationName(op);
    if (!target) {
        Log::Error("Tween {}: no target object", opName);
        return;
    }
    auto t = std::make_unique<Running>();
    t->target.Reset(target);
    t->raw = target;
    t->op = op;
    t->kind = KindOf(op);
    t->createdFrame = target->world().clock().frameCount;

    const std::string vectorName = VectorParameter(op);
    for (const auto& [rawName, arg] : args.entries()) {
        // Names match in any case, so "easeType" finds "easetype"; the messages quote the name as
        // it was passed.
        const std::string name = Lower(rawName);
        if (name == "time") {
            // Negative times count as 0, which finishes the tween as soon as it begins.
            if (auto* v = As<float>(arg, opName, *target, rawName, "a number")) t->duration = std::max(0.0f, *v);
        } else if (name == "delay") {
            if (auto* v = As<float>(arg, opName, *target, rawName, "a number")) t->delay = std::max(0.0f, *v);
        } else if (name == "easetype") {
            if (auto* v = As<std::string>(arg, opName, *target, rawName, "an ease name")) {
                if (!ParseEaseType(*v, t->ease)) {
                    // An unknown name gives linear, while a missing or wrongly typed one keeps the
                    // default easeOutExpo.
                    Log::Error("Tween {} on '{}': unknown ease type \"{}\"; using linear", opName, target->name, *v);
                    t->ease = EaseType::linear;
                }
            }
        } else if (name == "islocal") {
            if (auto* v = As<bool>(arg, opName, *target, rawName, "true or false")) t->isLocal = *v;
        } else if (name == "ignoretimescale") {
            if (auto* v = As<bool>(arg, opName, *target, rawName, "true or false")) t->ignoreTimeScale = *v;
        } else if (name == "oncomplete") {
            if (auto* v = As<TweenArg::Callback>(arg, opName, *target, rawName, "a callback")) t->oncomplete = *v;
        } else if (name == "x" || name == "y" || name == "z") {
            // The three letters are consecutive character codes, so the difference is the axis
            // index 0, 1 or 2.
            if (auto* v = As<float>(arg, opName, *target, rawName, "a number")) t->given[name[0] - 'x'] = *v;
        } else if (name == vectorName) {
            if (auto* v = As<Vector3>(arg, opName, *target, rawName, "a vector"))
                for (int i = 0; i < 3; ++i) t->given[i] = (*v)[i];
        } else {
            Log::Error("Tween {} on '{}': unknown parameter \"{}\"; ignored", opName, target->name, rawName);
        }
    }

    if (IsFrom(op)) {
        // Jump to the given values now and remember where to come back to.
        Transform& tr = *target->transform();
        Vector3 here = Read(tr, t->kind, t->isLocal);
        Vector3 there = here;
        // With x = 5 given and the object at x = 2, the object jumps to 5 and the given value
        // becomes 2, so Begin and Apply can treat the tween like a To operation. The jump does not
        // wait for the delay.
        for (int i = 0; i < 3; ++i)
            if (t->given[i]) {
                there[i] = *t->given[i];
                t->given[i] = here[i];
            }
        Write(tr, t->kind, t->isLocal, there);
    }
    tweens_.push_back(std::move(t));
}

void TweenService::Begin(Running& t) {
    t.begun = true;
    // The latest tween to begin takes over from a running one of the same kind on the same object.
    // Tweens still in their delay are left alone and take over in their turn. The loser is only
    // marked, since AfterUpdate is walking the list, and its callback never runs.
    for (auto& other : tweens_)
        if (other.get() != &t && other->begun && !other->dead && other->raw == t.raw && other->kind == t.kind)
            other->dead = true;
    Transform& tr = *t.target->transform();
    t.start = Read(tr, t.kind, t.isLocal);
    t.end = t.start;
    // Axes that were not given keep an end equal to the start. A rotation ends at the start plus
    // the angle difference: if DeltaAngle gives 20 from 350 to 10, the end is 370 and the turn
    // carries on past 360 instead of running back by 340.
    for (int i = 0; i < 3; ++i) {
        if (!t.given[i]) continue;
        if (t.op == Operation::MoveBy)
            t.end[i] = t.start[i] + *t.given[i];
        else if (t.kind == TweenKind::Rotate)
            t.end[i] = t.start[i] + Scalar::DeltaAngle(t.start[i], *t.given[i]);
        else
            t.end[i] = *t.given[i];
    }
}

void TweenService::Apply(Running& t, float u, bool finished) {
    Transform& tr = *t.target->transform();
    // Rotations write the whole Euler triple, since reading angles back may
    // give another triple for the same rotation; moves and scales leave the
    // axes they were not given alone.
    Vector3 v = t.kind == TweenKind::Rotate ? t.start : Read(tr, t.kind, t.isLocal);
    for (int i = 0; i < 3; ++i) {
        if (!t.given[i] && t.kind != TweenKind::Rotate) continue;
        // The last write takes the exact end value, free of rounding in the curve. A punch has to
        // finish where it began.
        if (finished)
            v[i] = t.ease == EaseType::punch ? t.start[i] : t.end[i];
        else
            v[i] = Ease(t.ease, t.start[i], t.end[i], u);
    }
    Write(tr, t.kind, t.isLocal, v);
}

void TweenService::AfterUpdate(World& world) {
    const Clock& clock = world.clock();
    std::vector<TweenArg::Callback> completed;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Running& t = *tweens_[i];
        if (t.dead) continue;
        if (!t.target) {
            t.dead = true;
            continue;
        }
        if (!t.target->activeInHierarchy()) continue;  // an inactive object's tweens wait
        // A tween started during this frame's updates starts counting next frame.
        if (t.createdFrame != clock.frameCount)
            t.elapsed += t.ignoreTimeScale ? clock.unscaledDeltaTime : clock.deltaTime;
        if (!t.begun) {
            if (t.elapsed + kTimeTolerance < t.delay) continue;
            Begin(t);
        }
        // The rest of the frame in which the delay ended counts towards the run: elapsed 0.6 with
        // a delay of 0.5 begins at 0.1. The tolerance can leave this a hair below 0, which Ease
        // clamps.
        const double run = t.elapsed - t.delay;
        // A duration of 0 always ends here, so the division below does not meet a zero.
        if (run + kTimeTolerance >= t.duration) {
            Apply(t, 1.0f, true);
            t.dead = true;
            if (t.oncomplete) completed.push_back(std::move(t.oncomplete));
        } else {
            Apply(t, static_cast<float>(run / t.duration), false);
        }
    }
    // Erasing waits until the loop is over, because the loop still uses the records and their
    // indices. Callbacks were moved out beforehand and outlive their record.
    std::erase_if(tweens_, [](const std::unique_ptr<Running>& t) { return t->dead; });
    // Callbacks run last: they may start or stop tweens.
    for (auto& fn : completed) fn();
}

// Takes effect at once: the object stays where the last write left it and no callback runs. Tweens
// still in their delay go too.
void TweenService::Stop(const GameObject* target) {
    std::erase_if(tweens_, [&](const std::unique_ptr<Running>& t) { return t->raw == target; });
}

void TweenService::Stop(const GameObject* target, TweenKind kind) {
    std::erase_if(tweens_, [&](const std::unique_ptr<Running>& t) { return t->raw == target && t->kind == kind; });
}

void TweenService::StopAll() { tweens_.clear(); }

int TweenService::Count(const GameObject* target) const {
    // Tweens still waiting for their delay are counted as well.
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [&](const std::unique_ptr<Running>& t) {
        return t->raw == target && !t->dead;
    }));
}

// Tweens are matched by address, so these must not linger until another object occupies the same
// one.
void TweenService::OnObjectDestroyed(World&, GameObject& object) { Stop(&object); }

namespace {
void Run(TweenService::Operation op, GameObject* target, const TweenArgs& args) {
    // Without a target there is no world to ask, so the current one is used and Start reports the
    // missing object.
    World* world = target ? &target->world() : World::Current();
    world->Get<TweenService>().Start(op, target, args);
}
using Op = TweenService::Operation;
}  // namespace

void Tween::MoveTo(GameObject* target, const TweenArgs& args) { Run(Op::MoveTo, target, args); }
void Tween::MoveFrom(GameObject* target, const TweenArgs& args) { Run(Op::MoveFrom, target, args); }
void Tween::MoveBy(GameObject* target, const TweenArgs& args) { Run(Op::MoveBy, target, args); }
void Tween::RotateTo(GameObject* target, const TweenArgs& args) { Run(Op::RotateTo, target, args); }
void Tween::RotateFrom(GameObject* target, const TweenArgs& args) {
    Run(Op::RotateFrom, target, args);
}
void Tween::ScaleTo(GameObject* target, const TweenArgs& args) { Run(Op::ScaleTo, target, args); }
void Tween::ScaleFrom(GameObject* target, const TweenArgs& args) {
    Run(Op::ScaleFrom, target, args);
}
void Tween::Stop(GameObject* target) {
    // A null target does nothing. The service comes from the object's own world, which need not be
    // the current one.
    if (target) target->world().Get<TweenService>().Stop(target);
}
void Tween::Stop(GameObject* target, TweenKind kind) {
    if (target) target->world().Get<TweenService>().Stop(target, kind);
}
int Tween::Count(GameObject* target) { return target ? target->world().Get<TweenService>().Count(target) : 0; }

}  // namespace engine
