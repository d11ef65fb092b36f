/*
 * Plays data-declared clips by moving and turning child objects over time. JSON is read into clips
 * and a trigger-to-clip table; SetTrigger queues a name, and AnimatorSystem later calls Advance on
 * each active animator, which moves the running clip on, then lets at most one queued trigger
 * start another through StartClip. StartClip and Advance both end in ApplyKeys, which writes the
 * poses. The state they share is playing_, clipTime_ and keys_, whose entries match the playing
 * clip's keys one for one.
 */
#include "engine/animation.h"

#include "engine/log.h"
#include "engine/transform.h"

#include <algorithm>

namespace engine {

// The latest end counts, not the last key in the list: keys at 1 s for 0.25 s and at 0 s for 0.5 s
// give 1.25. A clip without keys has length 0.
float AnimationClip::length() const {
    float end = 0.0f;
    for (const AnimationKey& k : keys) end = std::max(end, k.time + k.duration);
    return end;
}

namespace {

// Like the other readers here, returns an empty string for success. An absent field leaves `out`
// as it was, so the caller's default stands.
std::string ReadNumber(const Json& j, const char* key, float& out) {
    if (!j.contains(key)) return {};
    float value = 0;
    if (!ReadFiniteFloat(j[key], value).empty() || value < 0.0f)
        return std::string("\"") + key + "\" must be a number of seconds, not negative";
    out = value;
    return {};
}

std::string ReadString(const Json& j, const char* key, std::string& out, bool required) {
    if (!j.contains(key)) return required ? std::string("missing \"") + key + "\"" : std::string();
    if (!j[key].is_string()) return std::string("\"") + key + "\" must be a string";
    out = j[key].get<std::string>();
    return {};
}

// An absent vector leaves the optional unset, and ApplyKeys then leaves that half of the target's
// pose alone.
std::string ReadVector(const Json& j, const char* key, std::optional<Vector3>& out, LoadContext& ctx) {
    if (!j.contains(key)) return {};
    Vector3 v;
    std::string e = FieldCodec<Vector3>::Read(j[key], v, ctx);
    if (!e.empty()) return std::string("\"") + key + "\": " + e;
    out = v;
    return {};
}

}  // namespace

std::string FieldCodec<AnimationKey>::Read(const Json& j, AnimationKey& out, LoadContext& ctx) {
    if (!j.is_object()) return "expected a key {\"path\", \"position\", \"euler\", \"time\", \"duration\"}";
    for (auto& [name, value] : j.items())
        if (name != "path" && name != "position" && name != "euler" && name != "time" && name != "duration")
            return "unknown key field \"" + name + "\"";
    // Start from defaults, so that fields missing from the JSON don't keep values from an earlier
    // read into the same object.
    out = AnimationKey{};
    std::string e = ReadString(j, "path", out.path, false);
    if (e.empty()) e = ReadVector(j, "position", out.localPosition, ctx);
    if (e.empty()) e = ReadVector(j, "euler", out.localEulerAngles, ctx);
    if (e.empty()) e = ReadNumber(j, "time", out.time);
    if (e.empty()) e = ReadNumber(j, "duration", out.duration);
    return e;
}

std::string FieldCodec<AnimationClip>::Read(const Json& j, AnimationClip& out, LoadContext& ctx) {
    if (!j.is_object()) return "expected a clip {\"name\", \"keys\"}";
    out = AnimationClip{};
    std::string e = ReadString(j, "name", out.name, true);
    if (e.empty() && j.contains("keys")) e = FieldCodec<std::vector<AnimationKey>>::Read(j["keys"], out.keys, ctx);
    return e.empty() ? e : "clip \"" + out.name + "\": " + e;
}

std::string FieldCodec<AnimatorTransition>::Read(const Json& j, AnimatorTransition& out, LoadContext&) {
    if (!j.is_object()) return "expected a transition {\"trigger\", \"clip\"}";
    std::string e = ReadString(j, "trigger", out.trigger, true);
    if (e.empty()) e = ReadString(j, "clip", out.clip, true);
    return e;
}

void Animator::Awake() { world().Get<AnimatorSystem>().Register(this); }

void Animator::OnDestroy() {
    if (auto* system = world().FindService<AnimatorSystem>()) system->Unregister(this);
}

// fired_ logs each call, while pending_ holds a name at most once: setting "Open" twice before it
// is used starts one clip, not two.
void Animator::SetTrigger(const std::string& name) {
    fired_.push_back(name);
    if (!IsTriggerSet(name)) pending_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) { std::erase(pending_, name); }

bool Animator::IsTriggerSet(const std::string& name) const {
    return std::find(pending_.begin(), pending_.end(), name) != pending_.end();
}

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

int Animator::GetInteger(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

// Takes the first clip of that name. The triggers still pending are left alone, so one of them may
// replace this clip at the next Advance.
bool Animator::Play(const std::string& clipName) {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == clipName) {
            StartClip(i, world().clock().frameCount);
            return true;
        }
    Log::Warning("Animator on '{}': no clip \"{}\"", name(), clipName);
    return false;
}

void Animator::StartClip(size_t index, long frame) {
    const AnimationClip& clip = clips[index];
    playing_ = static_cast<int>(index);
    current_ = clip.name;
    played_.push_back(clip.name);
    clipTime_ = 0.0f;
    startedFrame_ = frame;
    keys_.assign(clip.keys.size(), KeyState{});
    for (size_t k = 0; k < clip.keys.size(); ++k) {
        // Paths are looked up once per start, so an object added or renamed afterwards isn't found
        // until the clip starts again.
        const std::string& path = clip.keys[k].path;
        keys_[k].target = path.empty() ? transform() : transform()->Find(path);
        if (!keys_[k].target)
            Log::Warning("Animator on '{}': clip \"{}\" names no object \"{}\"", name(), clip.name, path);
    }
    // Apply time 0 at once: a key with no delay and no duration takes its pose now, and a clip of
    // only such keys is finished before this returns.
    ApplyKeys();
}

// Needs playing_ to be a valid index and keys_ to be sized for that clip; StartClip sets up both.
void Animator::ApplyKeys() {
    const AnimationClip& clip = clips[static_cast<size_t>(playing_)];
    bool running = false;
    for (size_t k = 0; k < clip.keys.size(); ++k) {
        const AnimationKey& key = clip.keys[k];
        KeyState& state = keys_[k];
        // A key still to come keeps the clip running even when no other key is moving.
        if (clipTime_ < key.time) {
            running = true;
            continue;
        }
        if (!state.target) continue;
        // The starting pose is taken when the key begins, not when the clip does, so a second key
        // on the same object carries on from where the first has brought it.
        if (!state.begun) {
            state.begun = true;
            state.startPosition = state.target->localPosition();
            state.startRotation = state.target->localRotation();
        }
        // A key at 1 s lasting 0.5 s gives u = 0.5 at clip time 1.25. A zero duration jumps
        // straight to the end pose and avoids dividing by zero.
        const float u = key.duration > 0.0f ? Scalar::Clamp01((clipTime_ - key.time) / key.duration) : 1.0f;
        if (u < 1.0f) running = true;
        if (key.localPosition) state.target->SetLocalPosition(Vec3::Lerp(state.startPosition, *key.localPosition, u));
        if (key.localEulerAngles)
            state.target->SetLocalRotation(Quat::Slerp(state.startRotation, Quat::Euler(*key.localEulerAngles), u));
    }
    // Only the index is cleared: current_ and clipTime_ still describe the clip that has just
    // ended.
    if (!running) playing_ = -1;
}

void Animator::Advance(float dt, long frame) {
    // A clip started during this frame's updates starts counting next frame.
    if (playing_ >= 0 && startedFrame_ != frame) {
        clipTime_ += dt * speed;
        ApplyKeys();
    }
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        auto transition = std::find_if(transitions.begin(), transitions.end(),
                                       [&](const AnimatorTransition& t) { return t.trigger == *it; });
        // A trigger with no transition stays pending and doesn't block those queued behind it.
        if (transition == transitions.end()) continue;
        auto clip = std::find_if(clips.begin(), clips.end(),
                                 [&](const AnimationClip& c) { return c.name == transition->clip; });
        // Used up even when its clip turns out to be missing, so the warning below isn't repeated
        // each frame. Erasing invalidates `it`, which is why the loop must end with the break.
        pending_.erase(it);
        if (clip == clips.end())
            Log::Warning("Animator on '{}': trigger leads to the missing clip \"{}\"", name(), transition->clip);
        else
            StartClip(static_cast<size_t>(clip - clips.begin()), frame);
        break;
    }
}

void AnimatorSystem::AfterUpdate(World& world) {
    const float dt = world.clock().deltaTime;
    const long frame = world.clock().frameCount;
    // A disabled animator is passed over whole: its clip time stands still and its triggers wait.
    for (size_t i = 0; i < animators_.size(); ++i)
        if (animators_[i]->isActiveAndEnabled()) animators_[i]->Advance(dt, frame);
}

void AnimatorSystem::Register(Animator* animator) {
    if (std::find(animators_.begin(), animators_.end(), animator) == animators_.end()) animators_.push_back(animator);
}

void AnimatorSystem::Unregister(Animator* animator) { std::erase(animators_, animator); }

namespace {
const auto registration = RegisterComponent<Animator>("Animator")
                              .Field("clips", &Animator::clips)
                              .Field("transitions", &Animator::transitions)
                              .Field("speed", &Animator::speed);
}  // namespace

}  // namespace engine
