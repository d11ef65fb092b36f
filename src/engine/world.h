#pragma once
// The engine instance: owns the objects, the clock, the random generator, the
// scene manager and the services (physics, UI, tweens, ...), and runs the frame
// loop. Static helpers (Time, GameObject::Find, Destroy, ...) act on the
// current world, which is the one most recently made current.

#include "engine/object.h"
#include "engine/random.h"
#include "engine/sequence.h"
#include "engine/time.h"

#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace engine {

class SceneManager;

// A platform service plugged into the frame loop. Each hook runs once per
// frame (PhysicsStep once per fixed step) in the order of `order`, then of
// registration.
class Service {
public:
    virtual ~Service() = default;
    virtual int order() const { return 0; }
    virtual void BeginFrame(World&) {}    // after the clock advanced: input, UI events, transfers
    virtual void PhysicsStep(World&) {}   // after every FixedUpdate pass
    virtual void AfterUpdate(World&) {}   // after Update, invocations and sequences: tweens, animation
    virtual void AfterLateUpdate(World&) {}  // after LateUpdate: audio, UI layout
    virtual void Render(World&) {}        // drawing, windowed runs only
    virtual void EndFrame(World&) {}      // after destruction and scene changes
    // An object is about to be freed: drop every pointer to it.
    virtual void OnObjectDestroyed(World&, GameObject&) {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();
    void MakeCurrent();

    // Objects. A new object is active, in the active scene, and its components
    // get Awake and OnEnable as they are added.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // Marks an object (with its children) or a component for destruction at the
    // end of this frame, or after `delay` scaled seconds.
    void Destroy(Object* object, float delay = 0.0f);
    // Destroys at once (tools and tests; the game uses Destroy).
    void DestroyImmediate(Object* object);
    // A deep copy with its registered components; references inside the copied
    // hierarchy point into the copy.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    void KeepAcrossLoads(GameObject* object);

    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* g : OrderedView())
            if (includeInactive || g->activeInHierarchy())
                if (T* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    // Kept per type until the hierarchy (for active ones only: or any
    // object's activation) changes; a level start asks the same again and again.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        const std::size_t at = TypeSlot<T>() * 2 + (includeInactive ? 1 : 0);
        if (at >= keptTypeLists_.size()) keptTypeLists_.resize(at + 1);
        KeptTypeList& kept = keptTypeLists_[at];
        const std::uint64_t version = includeInactive ? hierarchyVersion_ : activationVersion_;
        if (kept.version != version) {
            kept.found.clear();
            for (GameObject* g : OrderedView())
                if (includeInactive || g->activeInHierarchy())
                    for (T* t : g->GetComponents<T>()) kept.found.push_back(t);
            kept.version = version;
        }
        std::vector<T*> out;
        out.reserve(kept.found.size());
        for (void* t : kept.found) out.push_back(static_cast<T*>(t));
        return out;
    }
    // Every live object, roots first in creation order, each followed by its
    // descendants depth first.
    std::vector<GameObject*> Ordered() const;
    // The same list, kept between changes of the hierarchy; valid until the
    // next object is created, freed, reparented or gets a component.
    const std::vector<GameObject*>& OrderedView() const;

    // Moves on whenever objects are created or freed, reparented, reordered
    // among their siblings, activated after a load, or gain or lose a
    // component: caches of the hierarchy compare it.
    std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    // Moves on with the hierarchy and whenever an object is switched on or
    // off: GameObject caches its active-in-hierarchy state against it.
    std::uint64_t activationVersion() const { return activationVersion_; }
    void OnHierarchyChanged() {
        ++hierarchyVersion_;
        ++activationVersion_;
    }
    void OnActivationStateChanged() { ++activationVersion_; }

    // One frame of the loop; `unscaledDt` is the real (or fixed headless) frame time.
    void Frame(float unscaledDt);

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Random& random() { return random_; }
    SceneManager& scenes() { return *scenes_; }
    long physicsStepCount() const { return physicsSteps_; }

    // Services, one per type, found by the type's slot number.
    template <class S>
    S* FindService() const {
        const std::size_t slot = TypeSlot<S>();
        return slot < servicesBySlot_.size() ? static_cast<S*>(servicesBySlot_[slot]) : nullptr;
    }
    template <class S, class... Args>
    S& AddService(Args&&... args) {
        auto s = std::make_unique<S>(std::forward<Args>(args)...);
        S& ref = *s;
        const std::size_t slot = TypeSlot<S>();
        if (slot >= servicesBySlot_.size()) servicesBySlot_.resize(slot + 1, nullptr);
        servicesBySlot_[slot] = s.get();
        services_.push_back(std::move(s));
        SortServices();
        return ref;
    }
    // The service of type S, created on first use.
    template <class S>
    S& Get() {
        if (S* s = FindService<S>()) return *s;
        return AddService<S>();
    }

    // Engine internals used by GameObject, Behaviour and the scene loader.
    void RegisterComponent(Component* c);
    void OnActivationChanged(GameObject& g, bool nowActive);
    void OnBehaviourEnabledChanged(Behaviour& b);
    void ScheduleInvoke(Behaviour* owner, std::string key, std::function<void()> fn, float delay, float repeat);
    void CancelInvoke(Behaviour* owner, const std::string& key);
    bool IsInvoking(const Behaviour* owner, const std::string& key) const;
    std::uint64_t StartSequence(Behaviour* owner, Sequence::Handle handle);
    void StopSequence(Behaviour* owner, std::uint64_t id);
    void StopSequences(const Behaviour* owner);
    void ActivateDormant(const std::vector<GameObject*>& roots);
    GameObject* CreateDormant(std::string name, Transform* parent);
    void DestroyScene(Scene* scene);
    void Resume(std::coroutine_handle<Sequence::promise_type> h);

private:
    // A small number per type (of a service, or of components whose list is
    // kept), handed out on first use.
    static std::size_t NextTypeSlot();
    template <class S>
    static std::size_t TypeSlot() {
        static const std::size_t slot = NextTypeSlot();
        return slot;
    }

    struct Invocation;
    struct RunningSequence;
    friend class SceneManager;

    void RunStarts();
    void RunFixedSteps();
    void RunInvocations();
    void RunSequences(bool physicsStep);
    void ProcessDestroyQueue();
    void FreeObject(GameObject* g);
    void AwakeAndEnable(GameObject& g);
    void DisableHierarchy(GameObject& g);
    void DestroyComponentNow(Component* c);
    void SortServices();
    void CollectDescendants(GameObject* g, std::vector<GameObject*>& out) const;
    void ForgetBehaviour(Behaviour* b);
    // Behaviours about to be freed, marked `forgotten_`, leave every list.
    void ForgetMarkedBehaviours();
    void CompactBehaviourLists();
    // What decides which slots of a callback list pass the check at the head
    // of RunCallback; while it stays the same, so do those slots.
    struct CallbackKey {
        std::size_t size = 0;
        std::uint64_t compactions = 0, activation = 0, enabling = 0, starts = 0;
        bool operator==(const CallbackKey&) const = default;
    };
    struct CallbackCache {
        std::vector<std::uint32_t> runnable;  // the slots that passed when `key` was taken
        CallbackKey key;
        bool valid = false;
    };
    CallbackKey KeyFor(std::size_t size) const {
        return {size, compactions_, activationVersion_, enablingVersion_, startsVersion_};
    }
    // Runs `call` on the slots of a list of `count` that pass `passes`,
    // checking only those that passed while the key stays the same.
    template <class Passes, class Call>
    void RunCached(std::size_t count, CallbackCache& cache, Passes&& passes, Call&& call);
    template <auto Call>
    void RunCallback(std::vector<Behaviour*>& list, CallbackCache& cache, Behaviour::Callback callback);

    Clock clock_;
    Random random_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    // Per callback, the behaviours that may override it, in update order.
    std::vector<Behaviour*> fixedUpdaters_, updaters_, lateUpdaters_;
    CallbackCache fixedUpdateCache_, updateCache_, lateUpdateCache_, startCache_;
    std::vector<Behaviour*> starters_;  // not started yet, in update order; null once started or removed
    mutable std::vector<GameObject*> ordered_;
    mutable std::uint64_t orderedVersion_ = 0;
    struct KeptTypeList {
        std::uint64_t version = 0;  // no version is 0
        std::vector<void*> found;   // each a T*
    };
    // By TypeSlot<T>() * 2, plus 1 with inactive objects included.
    mutable std::vector<KeptTypeList> keptTypeLists_;
    std::uint64_t hierarchyVersion_ = 1;
    std::uint64_t activationVersion_ = 1;
    std::uint64_t enablingVersion_ = 0;  // moves on whenever a behaviour is enabled or disabled
    std::uint64_t startsVersion_ = 0;    // moves on whenever a behaviour is started
    std::uint64_t compactions_ = 0;      // moves on whenever the behaviour lists are compacted
    std::vector<std::unique_ptr<Service>> services_;
    std::vector<Service*> servicesSorted_;
    std::vector<Service*> servicesBySlot_;  // by TypeSlot<S>()
    std::vector<std::unique_ptr<Invocation>> invocations_;
    std::vector<std::unique_ptr<RunningSequence>> sequences_;
    std::vector<std::pair<double, Ref<Object>>> delayedDestroys_;
    std::vector<Ref<Object>> destroyQueue_;
    std::uint64_t nextSequenceId_ = 1;
    std::uint64_t invocationSerial_ = 0;
    long physicsSteps_ = 0;
    bool compactBehaviours_ = false;
    World* previousCurrent_ = nullptr;
};

// Free helpers on the current world.
GameObject* NewGameObject(std::string name, Transform* parent = nullptr);
void Destroy(Object* object, float delay = 0.0f);
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
void KeepAcrossLoads(GameObject* object);
template <class T>
T* FindObjectOfType(bool includeInactive = false) { return World::Current()->FindObjectOfType<T>(includeInactive); }
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return World::Current()->FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine
