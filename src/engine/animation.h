#pragma once
// Animation controllers: an Animator plays small clips declared as data (child
// objects moved and turned to local targets over set times) when its named
// triggers fire, through a table from trigger names to clip names.
//
//     {"type": "Animator", "fields": {
//        "clips": [{"name": "Open", "keys": [{"path": "Lever", "euler": [-30, 0, 0], "duration": 0.5}]}],
//        "transitions": [{"trigger": "Open", "clip": "Open"}]}}

#include "engine/serialize.h"
#include "engine/world.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One motion of a clip: the object at `path` (below the animator's object,
// names separated by '/'; empty for the object itself) goes from wherever it
// is when the key starts to the given local pose, linearly over `duration`.
struct AnimationKey {
    std::string path;
    std::optional<Vector3> localPosition;     // "position"
    std::optional<Vector3> localEulerAngles;  // "euler"
    float time = 0.0f;                        // start, seconds into the clip
    float duration = 0.0f;
};

struct AnimationClip {
    std::string name;
    std::vector<AnimationKey> keys;
    // When the last key ends.
    float length() const;
};

struct AnimatorTransition {
    std::string trigger;
    std::string clip;
};

template <>
struct FieldCodec<AnimationKey> {
    static std::string Read(const Json& j, AnimationKey& out, LoadContext& ctx);
    static void Copy(AnimationKey& dst, const AnimationKey& src, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<AnimationClip> {
    static std::string Read(const Json& j, AnimationClip& out, LoadContext& ctx);
    static void Copy(AnimationClip& dst, const AnimationClip& src, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<AnimatorTransition> {
    static std::string Read(const Json& j, AnimatorTransition& out, LoadContext& ctx);
    static void Copy(AnimatorTransition& dst, const AnimatorTransition& src, const CloneMap&) { dst = src; }
};

// A trigger stays set until a transition uses it or it is reset; one trigger
// is used per frame. A new clip replaces the one playing, leaving its objects
// where they are. Clips run on scaled time, times `speed`, while the animator
// is enabled and its object active.
class Animator final : public Behaviour {
public:
    std::vector<AnimationClip> clips;
    std::vector<AnimatorTransition> transitions;
    float speed = 1.0f;

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int value) { ints_[name] = value; }
    int GetInteger(const std::string& name) const;
    // Plays a clip by name at once, without a trigger; false for an unknown name.
    bool Play(const std::string& clipName);

    bool isPlaying() const { return playing_ >= 0; }
    // The clip playing, or the last one played; empty before any.
    const std::string& currentClip() const { return current_; }
    float clipTime() const { return clipTime_; }
    // Every SetTrigger call, in order, and every clip started.
    const std::vector<std::string>& firedTriggers() const { return fired_; }
    const std::vector<std::string>& playedClips() const { return played_; }

    void Awake() override;
    void OnDestroy() override;

private:
    friend class AnimatorSystem;
    struct KeyState {
        bool begun = false;
        Transform* target = nullptr;
        Vector3 startPosition{0, 0, 0};
        Quaternion startRotation{1, 0, 0, 0};
    };
    void Advance(float dt, long frame);
    void StartClip(size_t index, long frame);
    void ApplyKeys();

    std::vector<std::string> pending_;
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, int, std::less<>> ints_;
    std::vector<std::string> fired_;
    std::vector<std::string> played_;
    std::string current_;
    int playing_ = -1;
    float clipTime_ = 0.0f;
    long startedFrame_ = -1;
    std::vector<KeyState> keys_;
};

// Advances every Animator after the frame's updates.
class AnimatorSystem final : public Service {
public:
    void AfterUpdate(World& world) override;
    void Register(Animator* animator);
    void Unregister(Animator* animator);

private:
    std::vector<Animator*> animators_;
};

}  // namespace engine
