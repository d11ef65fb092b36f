/*
 * Gives objects their ids and ties components, game objects and the world together. A GameObject
 * owns its components, the Transform first; components reach their surroundings through the game
 * object, and behaviours pass timers and sequences on to the world under their own pointer.
 * Whether an object is active depends on its ancestors too, so that answer is cached against a
 * version number kept by the world.
 */
#include "engine/object.h"

#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <atomic>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace engine {

namespace {
// Ids start at 1, so 0 is not given out; the atomic keeps them distinct across threads.
std::atomic<std::uint64_t> nextInstanceId{1};
}

Object::Object() : life_(std::make_shared<const int>(0)), id_(nextInstanceId++) {}
Object::~Object() = default;

// These accessors use gameObject_ unchecked, so they need an attached component and can't be
// called from a component's constructor.
Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }
World& Component::world() const { return gameObject_->world(); }

std::uint32_t Component::NumberOfType(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, std::uint32_t> numbers;
    std::lock_guard lock(mutex);
    // Types are numbered from 1 in the order they are first asked for, and a known type keeps its
    // number. The order can differ between runs, so the numbers don't belong in saved data.
    auto [it, added] = numbers.try_emplace(std::type_index(type), static_cast<std::uint32_t>(numbers.size() + 1));
    return it->second;
}

std::string Component::typeName() const {
    const ComponentTypeInfo* info = ComponentRegistry::Get().Find(typeid(*this));
    // An unregistered type falls back on the compiler's own name, which varies by platform.
    return info ? info->name : typeid(*this).name();
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // A behaviour not yet attached has no world to tell, so only the flag is stored.
    if (gameObject()) world().OnBehaviourEnabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject() && gameObject()->activeInHierarchy(); }

void Behaviour::ScheduleInvoke(std::string key, std::function<void()> fn, float delay, float repeatRate) {
    world().ScheduleInvoke(this, std::move(key), std::move(fn), delay, repeatRate);
}
void Behaviour::CancelInvokeKey(const std::string& key) { world().CancelInvoke(this, key); }
bool Behaviour::IsInvokingKey(const std::string& key) const { return world().IsInvoking(this, key); }

std::uint64_t Behaviour::StartSequence(Sequence sequence) { return world().StartSequence(this, sequence.Release()); }
void Behaviour::StopSequence(std::uint64_t id) { world().StopSequence(this, id); }
void Behaviour::StopAllSequences() { world().StopSequences(this); }

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(&world) {
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    transform_ = t.get();
    // Added directly, not through AddComponent, so RegisterComponent is not called for the
    // transform here. transform_ is a plain pointer into what components_ owns.
    components_.push_back(std::move(t));
}

const GameObject* GameObject::Parent() const {
    Transform* p = transform_->parent();
    return p ? p->gameObject() : nullptr;
}

// Climbs to the parent only when the cached answer is from an older version, and each ancestor
// asked caches its own. A change to activeSelf_ or to the parent must therefore move the world's
// version, or the old answer stays.
bool GameObject::ChainActive() const {
    const std::uint64_t version = world_->activationVersion();
    if (chainActiveVersion_ != version) {
        const GameObject* parent = Parent();
        chainActive_ = activeSelf_ && (!parent || parent->ChainActive());
        chainActiveVersion_ = version;
    }
    return chainActive_;
}

// Dormancy counts for this object alone; ChainActive leaves it out, so children don't inherit it.
bool GameObject::activeInHierarchy() const { return ChainActive() && !dormant_; }

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    bool parentActive = !Parent() || Parent()->activeInHierarchy();
    activeSelf_ = value;
    world_->OnActivationStateChanged();
    // Under an inactive parent the flag changes but the object's effective state doesn't, so there
    // is no activation to announce.
    if (parentActive && !dormant_) world_->OnActivationChanged(*this, value);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // Set before registering, so that the component can already reach its object and world.
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    world_->RegisterComponent(c);
    return c;
}

void GameObject::VisitHierarchy(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const {
    if (!includeInactive && !activeInHierarchy()) return;
    if (!visit(*this)) return;
    std::function<bool(const Transform*)> walk = [&](const Transform* t) {
        for (Transform* c : t->children()) {
            const GameObject& g = *c->gameObject();
            // The start was checked along its whole chain, so below it each object's own flag is
            // enough; skipping one skips its subtree.
            if (!includeInactive && !g.activeSelf()) continue;
            // A false from visit ends the entire walk, not just this branch, since each level
            // passes it up.
            if (!visit(g)) return false;
            if (!walk(c)) return false;
        }
        return true;
    };
    walk(transform_);
}

// The static lookups search the current world and need one to exist.
GameObject* GameObject::Find(std::string_view n) { return World::Current()->Find(n); }
GameObject* GameObject::FindWithTag(std::string_view t) { return World::Current()->FindWithTag(t); }
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
    return World::Current()->FindGameObjectsWithTag(t);
}

}  // namespace engine
