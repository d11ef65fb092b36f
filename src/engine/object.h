#pragma once
// Scene objects and their components: GameObject, Component, Behaviour, and
// Ref<T>, a reference that turns null once its object has been destroyed.
// The life cycle rules are written down in docs/engine.md.

#include "engine/math.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class World;
class Scene;
class GameObject;
class Transform;
class Collider;
struct Collision;
class Sequence;

// Base of everything that lives in a world. Its life token tells references
// whether it still exists.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint64_t instanceId() const { return id_; }
    std::weak_ptr<const int> lifeToken() const { return life_; }

private:
    std::shared_ptr<const int> life_;
    std::uint64_t id_;
};

// A non-owning reference to an Object that reads as null once the object is
// gone (destroyed at the end of a frame, or with its scene).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) { Reset(other.get()); }

    void Reset(T* p = nullptr) {
        ptr_ = p;
        life_ = p ? static_cast<const Object*>(p)->lifeToken() : std::weak_ptr<const int>();
    }
    T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    template <class U>
    bool operator==(const Ref<U>& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const int> life_;
};

// Something attached to a GameObject. Transform is the one plain component;
// everything with a life cycle is a Behaviour.
class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;
    World& world() const;

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // The registered type name, or the C++ name for unregistered types.
    std::string typeName() const;
    // A small number for the component's dynamic type, the same for every
    // component of that type; handed out the first time the type is seen.
    std::uint32_t typeNumber() const {
        if (typeNumber_ == 0) typeNumber_ = NumberOfType(typeid(*this));
        return typeNumber_;
    }

private:
    friend class GameObject;
    friend class World;
    static std::uint32_t NumberOfType(const std::type_info& type);
    GameObject* gameObject_ = nullptr;
    mutable std::uint32_t typeNumber_ = 0;
};

// The component as a T, or null: what dynamic_cast<T*> answers, looked up by
// the component's type number. The first cast of each dynamic type asks
// dynamic_cast and keeps the pointer adjustment, which is fixed per dynamic
// type; every later cast is a table read instead of a walk through the type
// hierarchy comparing type names.
template <class T>
T* ComponentCast(Component* c) {
    using Plain = std::remove_const_t<T>;
    if constexpr (std::is_base_of_v<Plain, Component>) {
        return c;
    } else {
        constexpr std::ptrdiff_t kUnknown = PTRDIFF_MAX, kNone = PTRDIFF_MIN;
        if (!c) return nullptr;
        // Components live on the main thread only. Not thread_local: its
        // first use per type would register a destructor under the dynamic
        // loader's lock, and wait whenever a library is being loaded.
        static std::vector<std::ptrdiff_t> adjustments;
        std::uint32_t n = c->typeNumber();
        if (n >= adjustments.size()) adjustments.resize(n + 1, kUnknown);
        std::ptrdiff_t& a = adjustments[n];
        if (a == kUnknown) {
            Plain* t = dynamic_cast<Plain*>(c);
            a = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNone;
            return t;
        }
        return a == kNone ? nullptr : reinterpret_cast<Plain*>(reinterpret_cast<char*>(c) + a);
    }
}
template <class T>
const T* ComponentCast(const Component* c) {
    return ComponentCast<const T>(const_cast<Component*>(c));
}

// A component with the engine's life cycle: Awake, OnEnable, Start, Update,
// LateUpdate, FixedUpdate, OnDisable, OnDestroy, and the physics messages.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // The callbacks the frame loop calls every step or frame. A behaviour that
    // does not override one is dropped from that callback's list the first
    // time the empty default runs, so an override must not call Behaviour's
    // own Update, LateUpdate or FixedUpdate.
    enum Callback : std::uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { lacks_ |= kUpdate; }
    virtual void LateUpdate() { lacks_ |= kLateUpdate; }
    virtual void FixedUpdate() { lacks_ |= kFixedUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnJointBreak(float /*breakForce*/) {}

    // Delayed invocation of a member on scaled time. A repeat rate <= 0 runs once.
    template <class T>
    void Invoke(void (T::*method)(), float delay) { ScheduleInvoke(KeyOf(method), Bind(method), delay, -1.0f); }
    template <class T>
    void InvokeRepeating(void (T::*method)(), float delay, float repeatRate) {
        ScheduleInvoke(KeyOf(method), Bind(method), delay, repeatRate);
    }
    template <class T>
    void CancelInvoke(void (T::*method)()) { CancelInvokeKey(KeyOf(method)); }
    void CancelInvoke() { CancelInvokeKey({}); }
    template <class T>
    bool IsInvoking(void (T::*method)()) const { return IsInvokingKey(KeyOf(method)); }
    bool IsInvoking() const { return IsInvokingKey({}); }

    // Runs a timed sequence owned by this behaviour, at once up to its first wait.
    // Returns an id for StopSequence.
    std::uint64_t StartSequence(Sequence sequence);
    void StopSequence(std::uint64_t id);
    void StopAllSequences();

private:
    friend class World;
    template <class T>
    static std::string KeyOf(void (T::*method)()) {
        std::string key(typeid(T).name());
        key.push_back(':');
        char bytes[sizeof(method)];
        std::memcpy(bytes, &method, sizeof(method));
        key.append(bytes, sizeof(method));
        return key;
    }
    template <class T>
    std::function<void()> Bind(void (T::*method)()) {
        T* self = static_cast<T*>(this);
        return [self, method] { (self->*method)(); };
    }
    void ScheduleInvoke(std::string key, std::function<void()> fn, float delay, float repeatRate);
    void CancelInvokeKey(const std::string& key);
    bool IsInvokingKey(const std::string& key) const;

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    std::uint8_t lacks_ = 0;     // Callback bits whose empty default ran
    bool forgotten_ = false;     // its object is being freed: out of the world's lists
};

// A named object in the scene graph, carrying a Transform and components.
class GameObject final : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() const { return transform_; }
    World& world() const { return *world_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }
    // Marked by Destroy; freed at the end of the frame.
    bool isDestroyed() const { return destroyed_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject& g) {
            found = g.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitHierarchy(includeInactive, [&](const GameObject& g) {
            for (T* t : g.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->Parent())
            if (g->activeInHierarchy())
                if (T* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Lookups in the current world (active objects only, as the game expects).
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class World;
    friend class Transform;
    GameObject(World& world, std::string name);
    const GameObject* Parent() const;
    // Depth first, this object first; the visitor returns false to stop.
    void VisitHierarchy(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;

    // Every ancestor and this object active by themselves (dormancy aside),
    // cached until the world's activation version moves on.
    bool ChainActive() const;

    World* world_;
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool dormant_ = false;  // built by a scene load that has not been activated yet
    mutable bool chainActive_ = false;
    mutable std::uint64_t chainActiveVersion_ = 0;  // the world's activation version it was computed at
};

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> std::vector<T*> Component::GetComponents() const { return gameObject_->GetComponents<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool inc) const { return gameObject_->GetComponentsInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

}  // namespace engine
