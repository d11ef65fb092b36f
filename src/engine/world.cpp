/*
 * Owns a world's game objects and takes their behaviours from Awake to OnDestroy, with Frame as
 * the driver that runs callbacks, timers, sequences and services in a fixed order. Adding or
 * activating objects calls Awake and OnEnable at once, while Start waits for the next RunStarts.
 * User code may create, destroy or switch off nearly anything from within a callback, so the loops
 * walk snapshots or indexes, and removal mostly means marking an entry or nulling its slot. The
 * real erasing of behaviour slots happens in one place, near the end of Frame, when no callback
 * loop is on the lists.
 */
#include "engine/world.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/transform.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace engine {

namespace {

// A service added while the hooks run (the first tween, started from a tap,
// say) would move the list under the loop; it joins at the next hook instead.
// The copy sits on the stack while there are few services, as there always
// are: the hooks run six times a frame and once for every object freed.
template <class F>
void EachService(const std::vector<Service*>& services, F&& f) {
    constexpr std::size_t kOnStack = 32;
    if (services.size() > kOnStack) {
        const std::vector<Service*> snapshot = services;
        for (Service* s : snapshot) f(*s);
        return;
    }
    std::array<Service*, kOnStack> snapshot;
    const std::size_t count = services.size();
    std::copy(services.begin(), services.end(), snapshot.begin());
    for (std::size_t i = 0; i < count; ++i) f(*snapshot[i]);
}

// The world that the free functions and the log clock use: the one constructed, made current or
// run by Frame last.
World* current = nullptr;

}  // namespace

// The owner is held twice: the Ref tells whether it still lives, and the raw pointer is compared
// for identity but never followed, so it may outlast the behaviour.
struct World::Invocation {
    Ref<Behaviour> owner;
    const Behaviour* ownerRaw;
    std::string key;
    std::function<void()> fn;
    // Scaled clock time. A repeat of zero or less means a single call.
    double due;
    float repeat;
    std::uint64_t serial;
    bool cancelled = false;
};

// stopped is a request that RunSequences carries out at the end of a pass; running is set while
// the coroutine is being resumed, when its frame must not be destroyed.
struct World::RunningSequence {
    Ref<Behaviour> owner;
    const Behaviour* ownerRaw;
    std::uint64_t id;
    Sequence::Handle handle;
    bool stopped = false;
    bool running = false;
};

World::World() : scenes_(std::make_unique<SceneManager>(*this)) {
    previousCurrent_ = current;
    current = this;
    // The lambdas capture nothing and look at current on each call, so the clock stays usable
    // after this world is gone and reads zero when there is none.
    Log::SetClock([] { return current ? current->clock().time : 0.0; },
                  [] { return current ? current->clock().frameCount : 0L; });
}

World::~World() {
    for (auto& s : sequences_)
        if (!s->running && s->handle) s->handle.destroy();
    sequences_.clear();
    invocations_.clear();
    // A dying world runs no more frames, so its callback lists can go at
    // once instead of losing their entries tree by tree.
    for (auto* list : {&starters_, &fixedUpdaters_, &updaters_, &lateUpdaters_}) list->clear();
    // Roots are gathered before any is freed, because FreeObject erases from objects_ and would
    // upset a loop over it.
    std::vector<GameObject*> roots;
    for (auto& g : objects_)
        if (!g->transform()->parent()) roots.push_back(g.get());
    for (GameObject* g : roots) DestroyImmediate(g);
    objects_.clear();
    services_.clear();
    // Hands back to the world that was current before this one, unless another has taken over
    // since.
    if (current == this) current = previousCurrent_;
}

// One counter for the whole process, so a slot number means the same in every world; atomic, so
// two callers never get the same number.
std::size_t World::NextTypeSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

World* World::Current() { return current; }
void World::MakeCurrent() { current = this; }

// Makes an object whose behaviours get no Awake or OnEnable until ActivateDormant clears the mark,
// which leaves time to fill in components and fields. Without a parent it goes to the scene
// manager's build target, not the active scene.
GameObject* World::CreateDormant(std::string name, Transform* parent) {
    auto g = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* raw = g.get();
    raw->dormant_ = true;
    raw->scene_ = parent ? parent->gameObject()->scene() : scenes_->buildTarget();
    objects_.push_back(std::move(g));
    OnHierarchyChanged();
    if (parent) raw->transform()->SetParent(parent, false);
    return raw;
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
    auto g = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* raw = g.get();
    raw->scene_ = parent ? parent->gameObject()->scene() : scenes_->GetActiveScene();
    objects_.push_back(std::move(g));
    OnHierarchyChanged();
    if (parent) raw->transform()->SetParent(parent, false);
    return raw;
}

// A new behaviour joins all four lists, whichever callbacks it has; those it lacks are weeded out
// later by RunCallback and CompactBehaviourLists. On a dormant or inactive object it is only
// listed, and its Awake comes through AwakeAndEnable.
void World::RegisterComponent(Component* c) {
    OnHierarchyChanged();
    auto* b = ComponentCast<Behaviour>(c);
    if (!b) return;
    starters_.push_back(b);
    fixedUpdaters_.push_back(b);
    updaters_.push_back(b);
    lateUpdaters_.push_back(b);
    GameObject* g = b->gameObject();
    if (g->dormant_ || !g->activeInHierarchy()) return;
    // Set before the call, so that a nested activation pass started from Awake does not wake the
    // behaviour a second time.
    b->awoken_ = true;
    b->Awake();
    // Checked afresh, since Awake may have disabled the behaviour, switched its object off, or
    // already brought about its OnEnable.
    if (b->enabled_ && !b->enableCalled_ && g->activeInHierarchy()) {
        b->enableCalled_ = true;
        b->OnEnable();
    }
}

void World::AwakeAndEnable(GameObject& root) {
    // Depth first; each component gets Awake then OnEnable before the next one.
    std::vector<GameObject*> order;
    CollectDescendants(&root, order);
    for (GameObject* g : order) {
        if (!g->activeInHierarchy()) continue;
        // By index with the size read each round, because Awake and OnEnable may add components to
        // this object and move the vector. The awoken_ and enableCalled_ flags skip those already
        // handled.
        for (size_t i = 0; i < g->components_.size(); ++i) {
            auto* b = ComponentCast<Behaviour>(g->components_[i].get());
            if (!b || !g->activeInHierarchy()) continue;
            if (!b->awoken_) {
                b->awoken_ = true;
                b->Awake();
            }
            if (b->enabled_ && !b->enableCalled_ && g->activeInHierarchy()) {
                b->enableCalled_ = true;
                b->OnEnable();
            }
        }
    }
}

// Sequences stop for every behaviour in the tree, even a disabled one, but invocations are left to
// go on. OnDisable goes only to behaviours whose OnEnable has run, which keeps the two calls
// paired.
void World::DisableHierarchy(GameObject& root) {
    std::vector<GameObject*> order;
    CollectDescendants(&root, order);
    for (GameObject* g : order) {
        for (size_t i = 0; i < g->components_.size(); ++i) {
            auto* b = ComponentCast<Behaviour>(g->components_[i].get());
            if (!b) continue;
            StopSequences(b);
            if (b->enableCalled_) {
                b->enableCalled_ = false;
                b->OnDisable();
            }
        }
    }
}

// Parents come before their children, siblings in child order; the callers rely on the list being
// a copy, as callbacks may rearrange the tree.
void World::CollectDescendants(GameObject* g, std::vector<GameObject*>& out) const {
    out.push_back(g);
    for (Transform* c : g->transform()->children()) CollectDescendants(c->gameObject(), out);
}

void World::OnActivationChanged(GameObject& g, bool nowActive) {
    if (nowActive)
        AwakeAndEnable(g);
    else
        DisableHierarchy(g);
}

// Unlike switching the object off, disabling one behaviour leaves its sequences running.
void World::OnBehaviourEnabledChanged(Behaviour& b) {
    ++enablingVersion_;
    GameObject* g = b.gameObject();
    if (g->dormant_ || !g->activeInHierarchy()) return;
    if (b.enabled_) {
        // A behaviour can be enabled before AwakeAndEnable reaches it, for example by an earlier
        // component's Awake. It is woken here, and the flags make that pass skip it.
        if (!b.awoken_) {
            b.awoken_ = true;
            b.Awake();
        }
        if (!b.enableCalled_) {
            b.enableCalled_ = true;
            b.OnEnable();
        }
    } else if (b.enableCalled_) {
        b.enableCalled_ = false;
        b.OnDisable();
    }
}

// All marks in all trees are cleared before the first Awake, so code in one tree that adds or
// enables behaviours in another finds it already live. The hierarchy change is reported because
// OrderedView leaves dormant roots out.
void World::ActivateDormant(const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots) {
        std::vector<GameObject*> all;
        CollectDescendants(r, all);
        for (GameObject* g : all) g->dormant_ = false;
    }
    OnHierarchyChanged();
    for (GameObject* r : roots)
        if (r->activeInHierarchy()) AwakeAndEnable(*r);
}

// Nothing is freed here; ProcessDestroyQueue does that late in the frame. With a delay the object
// stays unmarked until it falls due: at time 10, a delay of 2 leaves it findable until the queue
// is processed at time 12 or later. A delay of zero or less queues it at once.
void World::Destroy(Object* object, float delay) {
    if (!object) return;
    if (delay > 0.0f) {
        delayedDestroys_.emplace_back(clock_.time + delay, Ref<Object>(object));
        return;
    }
    if (auto* g = dynamic_cast<GameObject*>(object)) {
        if (g->destroyed_) return;
        // From here the Find functions skip the object, and a second Destroy does nothing. Its
        // children are marked only when FreeObject takes the tree.
        g->destroyed_ = true;
    } else if (dynamic_cast<Transform*>(object)) {
        Log::Error("a Transform cannot be destroyed; destroy its GameObject instead");
        return;
    }
    destroyQueue_.emplace_back(object);
}

void World::DestroyComponentNow(Component* c) {
    GameObject* g = c->gameObject();
    if (auto* b = ComponentCast<Behaviour>(c)) {
        StopSequences(b);
        CancelInvoke(b, {});
        if (b->enableCalled_) {
            b->enableCalled_ = false;
            b->OnDisable();
        }
        // A behaviour that never got Awake gets no OnDestroy either.
        if (b->awoken_) b->OnDestroy();
        ForgetBehaviour(b);
    }
    auto& v = g->components_;
    // Looked up only now, after the callbacks, which may have changed the component list. Erasing
    // the entry frees the component, so c must not be used afterwards.
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; });
    if (it != v.end()) v.erase(it);
    OnHierarchyChanged();
}

// Slots are nulled rather than erased because RunCached may be partway through a list by index,
// and erasing would shift the slots still to come.
void World::ForgetBehaviour(Behaviour* b) {
    for (auto* list : {&starters_, &fixedUpdaters_, &updaters_, &lateUpdaters_})
        std::replace(list->begin(), list->end(), b, static_cast<Behaviour*>(nullptr));
    compactBehaviours_ = true;
}

void World::ForgetMarkedBehaviours() {
    // Every slot still set holds a live behaviour, so the mark FreeObject put
    // on the doomed ones answers each slot with one read.
    for (auto* list : {&starters_, &fixedUpdaters_, &updaters_, &lateUpdaters_})
        for (Behaviour*& b : *list)
            if (b && b->forgotten_) b = nullptr;
    compactBehaviours_ = true;
}

void World::CompactBehaviourLists() {
    starters_.erase(std::remove(starters_.begin(), starters_.end(), nullptr), starters_.end());
    auto compact = [](std::vector<Behaviour*>& list, Behaviour::Callback callback) {
        // Besides empty slots, this drops behaviours whose lacks_ has the list's bit, including
        // those of inactive objects that were never called.
        std::erase_if(list, [callback](const Behaviour* b) { return !b || (b->lacks_ & callback); });
    };
    compact(fixedUpdaters_, Behaviour::kFixedUpdate);
    compact(updaters_, Behaviour::kUpdate);
    compact(lateUpdaters_, Behaviour::kLateUpdate);
    compactBehaviours_ = false;
    // Erasing shifts the slots, so indexes kept in the callback caches from before are stale.
    ++compactions_;
}

// Frees a whole tree at once: callbacks first, then the lists, then the services, and the memory
// last, so that OnDestroy and the services still see complete objects.
void World::FreeObject(GameObject* root) {
    std::vector<GameObject*> all;
    CollectDescendants(root, all);
    // OnDisable for the whole tree first, then OnDestroy, as an editor would.
    if (root->activeInHierarchy()) DisableHierarchy(*root);
    bool anyBehaviour = false;
    for (GameObject* g : all) {
        g->destroyed_ = true;
        for (auto& c : g->components_) {
            if (auto* b = ComponentCast<Behaviour>(c.get())) {
                // Only a mark for now; ForgetMarkedBehaviours reads it after the loop to clear the
                // slots.
                b->forgotten_ = true;
                StopSequences(b);
                CancelInvoke(b, {});
                if (b->awoken_) b->OnDestroy();
                anyBehaviour = true;
            }
        }
    }
    // Only the frame's callback loops read these lists, and none runs inside
    // this loop, so the tree's behaviours leave them in one pass per list
    // (one pass per behaviour made freeing a scene quadratic).
    if (anyBehaviour) ForgetMarkedBehaviours();
    for (GameObject* g : all)
        EachService(servicesSorted_, [&](Service& s) { s.OnObjectDestroyed(*this, *g); });
    // The parent outlives this tree, so its child list must lose the pointer before the object is
    // freed.
    if (Transform* p = root->transform()->parent()) {
        auto& siblings = p->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), root->transform()), siblings.end());
        root->transform()->parent_ = nullptr;
    }
    // Sorted addresses let a single pass over objects_ pick out the tree by binary search. The
    // addresses are only compared, as the objects are freed while the erase goes on.
    std::vector<const GameObject*> doomed(all.begin(), all.end());
    std::sort(doomed.begin(), doomed.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [&](const std::unique_ptr<GameObject>& g) {
                                      return std::binary_search(doomed.begin(), doomed.end(), g.get());
                                  }),
                   objects_.end());
    OnHierarchyChanged();
}

void World::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* g = dynamic_cast<GameObject*>(object)) {
        FreeObject(g);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (ComponentCast<Transform>(c)) {
            Log::Error("a Transform cannot be destroyed; destroy its GameObject instead");
            return;
        }
        DestroyComponentNow(c);
    }
}

void World::DestroyScene(Scene* scene) {
    // Held as Refs, because OnDestroy in one tree may destroy another root on the list.
    std::vector<Ref<GameObject>> roots;
    for (auto& g : objects_)
        if (g->scene_ == scene && !g->transform()->parent()) roots.emplace_back(g.get());
    for (auto& r : roots)
        if (r) FreeObject(r.get());
}

void World::ProcessDestroyQueue() {
    for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
        if (!it->second) {
            it = delayedDestroys_.erase(it);
        } else if (it->first <= clock_.time) {
            Object* o = it->second.get();
            // Erased before Destroy is called. With no delay given, Destroy adds to destroyQueue_
            // and not to this list, so the iterator stays good and the object is freed by the loop
            // below in the same call.
            it = delayedDestroys_.erase(it);
            Destroy(o);
        } else {
            ++it;
        }
    }
    // OnDestroy may destroy more; keep going until the queue is empty.
    // An entry may have gone already (destroyed at once, or with its object).
    while (!destroyQueue_.empty()) {
        // Taken out as a batch, so a Destroy made from OnDestroy appends to the emptied queue and
        // is picked up by the next round.
        std::vector<Ref<Object>> batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : batch)
            if (Object* o = ref.get()) DestroyImmediate(o);
    }
}

// Works in two passes: first the tree is built dormant while map records the copy of each object
// and component, then the fields are copied with the map complete. Fields may refer to parts that
// come later in the tree, so one pass would not do. Awake runs only after that, when the fields
// hold their values.
GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<GameObject*(const GameObject&, Transform*)> clone = [&](const GameObject& src, Transform* p) {
        GameObject* g = CreateDormant(src.name, p);
        if (!p) g->scene_ = scenes_->GetActiveScene();
        g->tag = src.tag;
        g->layer = src.layer;
        // Written directly, so no activation callbacks run on the half-built copy.
        g->activeSelf_ = src.activeSelf_;
        OnActivationStateChanged();
        const Transform* st = src.transform();
        g->transform()->localPosition_ = st->localPosition_;
        g->transform()->localRotation_ = st->localRotation_;
        g->transform()->localScale_ = st->localScale_;
        g->transform()->MarkDirty();
        map.map[&src] = g;
        map.map[st] = g->transform();
        // Starts at 1 because slot 0 is the Transform, which was copied by hand above.
        for (size_t i = 1; i < src.components_.size(); ++i) {
            const Component* c = src.components_[i].get();
            const ComponentTypeInfo* info = ComponentRegistry::Get().Find(typeid(*c));
            if (!info) {
                Log::Warning("Instantiate: component {} of '{}' is not registered and was not copied",
                             typeid(*c).name(), src.name);
                continue;
            }
            Component* copy = g->AddComponent(info->create());
            if (auto* b = ComponentCast<Behaviour>(c)) static_cast<Behaviour*>(copy)->enabled_ = b->enabled_;
            map.map[c] = copy;
            pairs.emplace_back(c, copy);
        }
        for (Transform* child : st->children()) clone(*child->gameObject(), g->transform());
        return g;
    };
    GameObject* root = clone(original, nullptr);
    for (auto& [src, dst] : pairs) {
        const ComponentTypeInfo* info = ComponentRegistry::Get().Find(typeid(*src));
        for (auto& f : info->fields) f.copy(*dst, *src, map);
    }
    // Attached only after copying. If parent lies inside the original, attaching the copy earlier
    // would make it one of the children still being cloned.
    if (parent) root->transform()->SetParent(parent, false);
    ActivateDormant({root});
    return root;
}

GameObject* World::Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    // Awake and OnEnable have run by the time this returns, so they see the original's local pose;
    // Start sees the new one.
    GameObject* g = Instantiate(original, parent);
    g->transform()->SetPositionAndRotation(position, rotation);
    return g;
}

// Given any object of a tree, moves the whole tree from its root, since DestroyScene picks trees
// by the scene of the root.
void World::KeepAcrossLoads(GameObject* object) {
    if (!object) return;
    GameObject* root = object->transform()->root()->gameObject();
    std::vector<GameObject*> all;
    CollectDescendants(root, all);
    for (GameObject* g : all) g->scene_ = scenes_->persistentScene();
}

// A linear search in creation order, so among objects of the same name the oldest active one wins.
GameObject* World::Find(std::string_view name) const {
    for (auto& g : objects_)
        if (!g->destroyed_ && g->name == name && g->activeInHierarchy()) return g.get();
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (auto& g : objects_)
        if (!g->destroyed_ && g->tag == tag && g->activeInHierarchy()) return g.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& g : objects_)
        if (!g->destroyed_ && g->tag == tag && g->activeInHierarchy()) out.push_back(g.get());
    return out;
}

std::vector<GameObject*> World::Ordered() const { return OrderedView(); }

// Roots in creation order, each followed by its tree depth first. The list is rebuilt in place
// when the hierarchy has changed, so a caller that creates or destroys objects while walking it
// should take the copy from Ordered.
const std::vector<GameObject*>& World::OrderedView() const {
    if (orderedVersion_ != hierarchyVersion_) {
        ordered_.clear();
        for (auto& g : objects_)
            if (!g->transform()->parent() && !g->dormant_) CollectDescendants(g.get(), ordered_);
        orderedVersion_ = hierarchyVersion_;
    }
    return ordered_;
}

void World::ScheduleInvoke(Behaviour* owner, std::string key, std::function<void()> fn, float delay, float repeat) {
    invocations_.push_back(std::make_unique<Invocation>(
        Invocation{Ref<Behaviour>(owner), owner, std::move(key), std::move(fn), clock_.time + std::max(0.0f, delay),
                   repeat, invocationSerial_++}));
}

// An empty key cancels everything the owner has scheduled. Entries are only marked, because
// RunInvocations may be holding pointers to them; it erases them when it is done.
void World::CancelInvoke(Behaviour* owner, const std::string& key) {
    for (auto& i : invocations_)
        if (i->ownerRaw == owner && (key.empty() || i->key == key)) i->cancelled = true;
}

bool World::IsInvoking(const Behaviour* owner, const std::string& key) const {
    for (auto& i : invocations_)
        if (!i->cancelled && i->ownerRaw == owner && i->owner && (key.empty() || i->key == key)) return true;
    return false;
}

void World::RunInvocations() {
    // Collected before any call, so an invocation scheduled during the pass waits for the next
    // frame even with no delay. The pointers survive additions because each entry is its own
    // allocation.
    std::vector<Invocation*> due;
    for (auto& i : invocations_)
        if (!i->cancelled && i->due <= clock_.time + 1e-9) due.push_back(i.get());
    std::sort(due.begin(), due.end(), [](const Invocation* a, const Invocation* b) {
        return a->due != b->due ? a->due < b->due : a->serial < b->serial;
    });
    for (Invocation* i : due) {
        if (i->cancelled) continue;
        if (!i->owner) {
            i->cancelled = true;
            continue;
        }
        if (i->repeat > 0.0f) {
            // Counted from the due time and not from now, so repeats do not drift. Each runs at
            // most once a frame: due at 1.0 with a repeat of 0.25 and a clock at 1.6, it runs once
            // and becomes due at 1.25, then catches up over the following frames.
            i->due += i->repeat;
            i->serial = invocationSerial_++;
        } else {
            i->cancelled = true;
        }
        auto fn = i->fn;  // the call may cancel and so free this entry's function
        fn();
    }
    invocations_.erase(std::remove_if(invocations_.begin(), invocations_.end(),
                                      [](const std::unique_ptr<Invocation>& i) { return i->cancelled || !i->owner; }),
                       invocations_.end());
}

// Runs the coroutine at once up to its first wait, before the id is returned. One that finishes
// right there stays listed until RunSequences destroys it.
std::uint64_t World::StartSequence(Behaviour* owner, Sequence::Handle handle) {
    if (!handle) return 0;
    handle.promise().world = this;
    handle.promise().owner = owner;
    std::uint64_t id = nextSequenceId_++;
    sequences_.push_back(std::make_unique<RunningSequence>(RunningSequence{Ref<Behaviour>(owner), owner, id, handle}));
    // The coroutine may start others and make the vector reallocate, so the entry is reached
    // through its own address.
    RunningSequence* s = sequences_.back().get();
    s->running = true;
    handle.resume();
    s->running = false;
    return id;
}

// A sequence may stop itself this way: it runs on to its next suspension and is not resumed after
// that.
void World::StopSequence(Behaviour* owner, std::uint64_t id) {
    for (auto& s : sequences_)
        if (s->ownerRaw == owner && s->id == id) s->stopped = true;
}

void World::StopSequences(const Behaviour* owner) {
    for (auto& s : sequences_)
        if (s->ownerRaw == owner) s->stopped = true;
}

void World::RunSequences(bool physicsStep) {
    // Sequences started during the pass have already run up to their first wait, so they are left
    // for the next one.
    size_t count = sequences_.size();
    for (size_t i = 0; i < count && i < sequences_.size(); ++i) {
        RunningSequence* s = sequences_[i].get();
        if (s->stopped || !s->owner || s->handle.done()) continue;
        const SequenceWait& w = s->handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case WaitKind::None: ready = !physicsStep; break;
            case WaitKind::ScaledTime: ready = !physicsStep && clock_.time + 1e-9 >= w.until; break;
            case WaitKind::RealTime: ready = !physicsStep && clock_.unscaledTime + 1e-9 >= w.until; break;
            // A wait noted in frame 7 is ready in frame 8, never later in the same frame.
            case WaitKind::NextFrame: ready = !physicsStep && clock_.frameCount > w.frame; break;
            case WaitKind::NextPhysicsStep: ready = physicsStep && physicsSteps_ > w.step; break;
            case WaitKind::Until: ready = !physicsStep && w.predicate && w.predicate(); break;
            case WaitKind::Child: ready = !physicsStep && w.childDone && *w.childDone; break;
        }
        if (!ready) continue;
        // Cleared before resuming, since the coroutine writes its next wait during the resume and
        // clearing afterwards would wipe it out.
        s->handle.promise().wait = SequenceWait{};
        s->running = true;
        s->handle.resume();
        s->running = false;
    }
    for (auto& s : sequences_)
        if (!s->stopped && (!s->owner || s->handle.done())) s->stopped = true;
    auto end = std::remove_if(sequences_.begin(), sequences_.end(), [](const std::unique_ptr<RunningSequence>& s) {
        // A frame that is still executing is kept even when stopped, and goes in a later pass.
        if (!s->stopped || s->running) return false;
        s->handle.destroy();
        return true;
    });
    sequences_.erase(end, sequences_.end());
}

template <class Passes, class Call>
void World::RunCached(std::size_t count, CallbackCache& cache, Passes&& passes, Call&& call) {
    // Most slots hold behaviours of inactive objects (hidden pages). The
    // slots that pass are kept until something is switched on or off,
    // enabled, started or added, or the list is compacted; a slot nulled
    // since then fails its check again. Once anything of that kind happens
    // during the pass, the rest of it checks every slot, as without the list.
    const CallbackKey key = KeyFor(count);
    if (!cache.valid || !(cache.key == key)) {
        cache.runnable.clear();
        for (std::size_t i = 0; i < count; ++i)
            if (passes(i)) cache.runnable.push_back(static_cast<std::uint32_t>(i));
        cache.key = key;
        cache.valid = true;
    }
    for (std::size_t n = 0; n < cache.runnable.size(); ++n) {
        const std::size_t i = cache.runnable[n];
        call(i);
        // Say there are five slots, 1 and 3 are runnable, and slot 1 enables slot 2. Slots 2, 3
        // and 4 are then each checked, so 2 runs in this pass, while a slot before 1 waits for the
        // next. The stored key no longer matches, which makes the next pass rebuild the list.
        if (!(KeyFor(count) == key)) {
            for (std::size_t j = i + 1; j < count; ++j) call(j);
            return;
        }
    }
}

void World::RunStarts() {
    // Only the behaviours still waiting; those added during the pass wait for
    // the next one. Starting one moves the key on, so the frame after a start
    // looks at every waiting slot once more, and later frames at none until
    // something is switched on, enabled or added.
    const size_t count = starters_.size();
    auto passes = [this](size_t i) {
        const Behaviour* b = starters_[i];
        return b && !b->started_ && b->awoken_ && b->isActiveAndEnabled();
    };
    auto call = [&](size_t i) {
        Behaviour* b = starters_[i];
        if (!passes(i)) return;
        // RunCallback passes only started behaviours, so Start precedes the first FixedUpdate,
        // Update and LateUpdate, which can follow in the same frame.
        b->started_ = true;
        ++startsVersion_;
        b->Start();
        // Freed during Start (DestroyImmediate), its slot reads null already.
        if (starters_[i] == b) starters_[i] = nullptr;
        compactBehaviours_ = true;
    };
    RunCached(count, startCache_, passes, call);
}

// The lacks_ bit is read after the call. If it is set, the slot is emptied and the behaviour is
// not called through this list again.
template <auto Call>
void World::RunCallback(std::vector<Behaviour*>& list, CallbackCache& cache, Behaviour::Callback callback) {
    // Behaviours added during the pass wait for the next one.
    auto passes = [&list](size_t i) {
        const Behaviour* b = list[i];
        return b && b->started_ && b->isActiveAndEnabled();
    };
    auto call = [&](size_t i) {
        Behaviour* b = list[i];
        if (!passes(i)) return;
        (b->*Call)();
        // Freed during the call (DestroyImmediate), its slot reads null.
        if (list[i] == b && (b->lacks_ & callback)) {
            list[i] = nullptr;
            compactBehaviours_ = true;
        }
    };
    RunCached(list.size(), cache, passes, call);
}

// Runs as many whole steps as the saved-up time holds and carries the rest over. With a step of
// 0.02 and a frame of 0.05 it takes two steps and keeps 0.01; the next such frame has 0.06 and
// takes three. The small slack stops rounding from losing a step, and the step must be above zero
// for the loop to end.
void World::RunFixedSteps() {
    clock_.fixedAccumulator += clock_.deltaTime;
    const double step = clock_.fixedDeltaTime;
    while (clock_.fixedAccumulator + 1e-9 >= step) {
        clock_.fixedAccumulator -= step;
        clock_.fixedTime += step;
        clock_.inFixedStep = true;
        RunCallback<&Behaviour::FixedUpdate>(fixedUpdaters_, fixedUpdateCache_, Behaviour::kFixedUpdate);
        EachService(servicesSorted_, [&](Service& s) { s.PhysicsStep(*this); });
        // Counted before the sequences run, so a wait recorded at step 4 is ready once the count
        // reads 5.
        ++physicsSteps_;
        RunSequences(true);
        clock_.inFixedStep = false;
    }
}

void World::Frame(float unscaledDt) {
    MakeCurrent();
    clock_.BeginFrame(unscaledDt);
    EachService(servicesSorted_, [&](Service& s) { s.BeginFrame(*this); });
    RunStarts();
    RunFixedSteps();
    RunCallback<&Behaviour::Update>(updaters_, updateCache_, Behaviour::kUpdate);
    RunInvocations();
    RunSequences(false);
    EachService(servicesSorted_, [&](Service& s) { s.AfterUpdate(*this); });
    RunCallback<&Behaviour::LateUpdate>(lateUpdaters_, lateUpdateCache_, Behaviour::kLateUpdate);
    EachService(servicesSorted_, [&](Service& s) { s.AfterLateUpdate(*this); });
    EachService(servicesSorted_, [&](Service& s) { s.Render(*this); });
    // Comes after Render, so an object destroyed during the callbacks still exists for the rest of
    // them and for the services' drawing.
    ProcessDestroyQueue();
    scenes_->ProcessPending();
    // The callback loops of the frame are over, so slots may shift now.
    if (compactBehaviours_) CompactBehaviourLists();
    EachService(servicesSorted_, [&](Service& s) { s.EndFrame(*this); });
}

void World::SortServices() {
    servicesSorted_.clear();
    for (auto& s : services_) servicesSorted_.push_back(s.get());
    // Lower order runs first, and services of equal order keep the order they were added in.
    std::stable_sort(servicesSorted_.begin(), servicesSorted_.end(),
                     [](const Service* a, const Service* b) { return a->order() < b->order(); });
}

// These shorthands act on the current world, and one must exist.
GameObject* NewGameObject(std::string name, Transform* parent) {
    return World::Current()->CreateGameObject(std::move(name), parent);
}
void Destroy(Object* object, float delay) { World::Current()->Destroy(object, delay); }
GameObject* Instantiate(const GameObject& original, Transform* parent) {
    return World::Current()->Instantiate(original, parent);
}
GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return World::Current()->Instantiate(original, position, rotation, parent);
}
void KeepAcrossLoads(GameObject* object) { World::Current()->KeepAcrossLoads(object); }

}  // namespace engine
