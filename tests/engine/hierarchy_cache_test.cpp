// The engine keeps answers between changes of the hierarchy: component casts
// per dynamic type, the active-in-hierarchy state, the creation-order list,
// the per-callback behaviour lists, the UI element list and the physics
// grouping of colliders. Each test changes what a cache depends on and checks
// that the next answer follows the change.

#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "engine/uisystem.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string>* journal = nullptr;

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual std::string Say() const = 0;
};

class Plain : public Behaviour {};

class Loud : public Behaviour, public Speaker {
public:
    std::string word = "loud";
    std::string Say() const override { return word; }
};

class Louder final : public Loud {};

// Notes every Update; its subclass below adds nothing of its own.
class Ticker : public Behaviour {
public:
    std::string label;
    std::function<void()> onUpdate;
    void Update() override {
        if (journal) journal->push_back(label);
        if (onUpdate) onUpdate();
    }
};
class QuietTicker final : public Ticker {};

class HierarchyCacheTest : public ::testing::Test {
protected:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    Ticker* MakeTicker(const std::string& label, Transform* parent = nullptr) {
        auto* t = world.CreateGameObject(label, parent)->AddComponent<Ticker>();
        t->label = label;
        return t;
    }
    World world;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(HierarchyCacheTest, CastsAnswerAsDynamicCastDoesOnEveryCall) {
    GameObject* g = world.CreateGameObject("g");
    Component* plain = g->AddComponent<Plain>();
    Component* loud = g->AddComponent<Loud>();
    Component* louder = g->AddComponent<Louder>();
    // The second round reads the cached adjustments; both must agree with
    // dynamic_cast, the interface one included (it sits at an offset).
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (Component* c : {static_cast<Component*>(g->transform()), plain, loud, louder}) {
            EXPECT_EQ(ComponentCast<Speaker>(c), dynamic_cast<Speaker*>(c));
            EXPECT_EQ(ComponentCast<Loud>(c), dynamic_cast<Loud*>(c));
            EXPECT_EQ(ComponentCast<Louder>(c), dynamic_cast<Louder*>(c));
            EXPECT_EQ(ComponentCast<Behaviour>(c), dynamic_cast<Behaviour*>(c));
            EXPECT_EQ(ComponentCast<Transform>(c), dynamic_cast<Transform*>(c));
            EXPECT_EQ(ComponentCast<Component>(c), c);
        }
    }
    EXPECT_EQ(ComponentCast<Speaker>(static_cast<Component*>(nullptr)), nullptr);
    static_cast<Loud*>(louder)->word = "louder";
    EXPECT_EQ(g->GetComponent<Speaker>()->Say(), "loud");
    ASSERT_EQ(g->GetComponents<Speaker>().size(), 2u);
    EXPECT_EQ(g->GetComponents<Speaker>()[1]->Say(), "louder");
    EXPECT_EQ(g->GetComponent<Louder>(), louder);
}

TEST_F(HierarchyCacheTest, ActiveStateFollowsSwitchesAndReparenting) {
    GameObject* root = world.CreateGameObject("root");
    GameObject* other = world.CreateGameObject("other");
    GameObject* child = world.CreateGameObject("child", root->transform());
    Ticker* ticker = child->AddComponent<Ticker>();

    struct Step {
        std::function<void()> change;
        bool childActive;
    };
    const std::vector<Step> steps = {
        {[] {}, true},
        {[&] { root->SetActive(false); }, false},
        {[&] { child->transform()->SetParent(other->transform()); }, true},
        {[&] { other->SetActive(false); }, false},
        {[&] { child->transform()->SetParent(nullptr); }, true},
        {[&] { child->transform()->SetParent(root->transform()); }, false},
        {[&] { root->SetActive(true); }, true},
        {[&] { child->SetActive(false); }, false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].change();
        EXPECT_EQ(child->activeInHierarchy(), steps[i].childActive);
        EXPECT_EQ(ticker->isActiveAndEnabled(), steps[i].childActive);
    }
}

TEST_F(HierarchyCacheTest, OrderedListFollowsCreationReparentingSiblingOrderAndDestruction) {
    auto names = [&] {
        std::vector<std::string> out;
        for (GameObject* g : world.Ordered()) out.push_back(g->name);
        return out;
    };
    GameObject* a = world.CreateGameObject("a");
    GameObject* b = world.CreateGameObject("b");
    GameObject* a1 = world.CreateGameObject("a1", a->transform());
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "a1", "b"}));
    GameObject* a2 = world.CreateGameObject("a2", a->transform());
    a2->transform()->SetSiblingIndex(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "a2", "a1", "b"}));
    a1->transform()->SetParent(b->transform());
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "a2", "b", "a1"}));
    world.DestroyImmediate(a);
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "a1"}));
    // A component added after a lookup is found by the next one.
    EXPECT_EQ(world.FindObjectOfType<Loud>(), nullptr);
    Loud* loud = a1->AddComponent<Loud>();
    EXPECT_EQ(world.FindObjectOfType<Loud>(), loud);
    EXPECT_EQ(world.FindObjectOfType<Speaker>(), loud);
}

TEST_F(HierarchyCacheTest, FoundObjectsOfATypeFollowEveryChangeTheyDependOn) {
    // What a fresh walk finds, for comparison with the kept lists.
    auto walk = [&](bool includeInactive) {
        std::vector<Speaker*> out;
        for (GameObject* g : world.Ordered())
            if (includeInactive || g->activeInHierarchy())
                for (Speaker* s : g->GetComponents<Speaker>()) out.push_back(s);
        return out;
    };
    GameObject* a = world.CreateGameObject("a");
    GameObject* b = world.CreateGameObject("b");
    GameObject* b1 = world.CreateGameObject("b1", b->transform());
    Loud* first = a->AddComponent<Loud>();
    b1->AddComponent<Louder>();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"a component added", [&] { b->AddComponent<Loud>(); }},
        {"a component of another type added", [&] { a->AddComponent<Plain>(); }},
        {"an object created", [&] { world.CreateGameObject("c")->AddComponent<Louder>(); }},
        {"a parent switched off", [&] { b->SetActive(false); }},
        {"reparented under an inactive parent", [&] { a->transform()->SetParent(b->transform()); }},
        {"the parent switched on", [&] { b->SetActive(true); }},
        {"sibling order", [&] { b1->transform()->SetSiblingIndex(1); }},
        {"a component destroyed", [&] { world.DestroyImmediate(first); }},
        {"an object destroyed", [&] { world.DestroyImmediate(b1); }},
    };
    for (const auto& [what, change] : changes) {
        // Asked before the change too, so that the lists are kept across it.
        (void)world.FindObjectsOfType<Speaker>(true);
        (void)world.FindObjectsOfType<Speaker>(false);
        change();
        for (bool includeInactive : {true, false}) {
            EXPECT_EQ(world.FindObjectsOfType<Speaker>(includeInactive), walk(includeInactive))
                << what << (includeInactive ? ", inactive included" : ", active only");
        }
    }
    EXPECT_EQ(world.FindObjectsOfType<Louder>(true).size(), 1u) << "each type keeps a list of its own";
}

TEST_F(HierarchyCacheTest, CallbacksKeepTheirOrderWhenBehavioursWithoutThemAreDropped) {
    world.CreateGameObject("plain")->AddComponent<Plain>();
    MakeTicker("first");
    auto* inherited = world.CreateGameObject("inherited")->AddComponent<QuietTicker>();
    inherited->label = "inherited";
    Ticker* last = MakeTicker("last");
    Ticker* doomed = MakeTicker("doomed");
    // An Update that frees another behaviour at once, and one that adds a new one.
    last->onUpdate = [&] {
        if (doomed) world.DestroyImmediate(doomed->gameObject());
        doomed = nullptr;
    };
    Ticker* added = nullptr;
    inherited->onUpdate = [&] {
        if (!added) added = MakeTicker("added");
    };
    for (int i = 0; i < 3; ++i) world.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "inherited", "last",  // doomed freed, added waits
                                             "first", "inherited", "last", "added",
                                             "first", "inherited", "last", "added"}));
}

// The slots that pass are kept between passes; switches made between two
// passes and during one (by an earlier behaviour) must still count.
TEST_F(HierarchyCacheTest, UpdatesFollowSwitchesMadeBetweenAndDuringPasses) {
    Ticker* a = MakeTicker("a");
    Ticker* b = MakeTicker("b");
    Ticker* c = MakeTicker("c");
    Ticker* d = MakeTicker("d");
    world.Frame(0.02f);
    c->SetEnabled(false);
    d->gameObject()->SetActive(false);
    world.Frame(0.02f);
    world.Frame(0.02f);
    a->onUpdate = [&] {
        b->SetEnabled(false);
        c->SetEnabled(true);
        d->gameObject()->SetActive(true);
        a->onUpdate = nullptr;
    };
    world.Frame(0.02f);
    world.Frame(0.02f);
    b->SetEnabled(true);
    world.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d",  // all started
                                             "a", "b", "a", "b",  // c disabled, d switched off
                                             "a", "c", "d",       // a's switches count in the same pass
                                             "a", "c", "d", "a", "b", "c", "d"}));
}

TEST_F(HierarchyCacheTest, UiLayoutReachesAnElementThatGainsItsRectLater) {
    auto& ui = ui::UISystem::Of(world);
    auto* canvas = world.CreateGameObject("Canvas")->AddComponent<ui::Canvas>();
    GameObject* panel = world.CreateGameObject("Panel", canvas->transform());
    world.Frame(0.02f);
    EXPECT_EQ(ui.FindElement("Panel"), nullptr);

    auto* rect = panel->AddComponent<ui::UIRect>();
    rect->anchorOffset = {30, 40};
    world.Frame(0.02f);
    EXPECT_EQ(ui.FindElement("Panel"), panel);
    EXPECT_FLOAT_EQ(panel->transform()->localPosition().x, 30);
    EXPECT_FLOAT_EQ(panel->transform()->localPosition().y, 40);

    panel->SetActive(false);
    EXPECT_EQ(ui.FindElement("Panel"), nullptr);
}

// The UI's name lookups keep the active elements between switches; a
// rename or a destruction in between must show at once.
TEST_F(HierarchyCacheTest, UiLookupsFollowRenamesAndDestruction) {
    auto& ui = ui::UISystem::Of(world);
    auto* canvas = world.CreateGameObject("Canvas")->AddComponent<ui::Canvas>();
    GameObject* panel = world.CreateGameObject("Panel", canvas->transform());
    panel->AddComponent<ui::Image>();
    world.Frame(0.02f);
    ASSERT_EQ(ui.FindElement("Panel"), panel);

    panel->name = "Renamed";
    EXPECT_EQ(ui.FindElement("Panel"), nullptr);
    EXPECT_EQ(ui.FindElement("Renamed"), panel);
    EXPECT_TRUE(ui.IsVisible("Renamed"));
    GameObject* later = world.CreateGameObject("Renamed", canvas->transform());
    later->AddComponent<ui::Image>();
    EXPECT_EQ(ui.FindElement("Renamed"), panel) << "the first in hierarchy order";
    world.Destroy(panel);
    EXPECT_EQ(ui.FindElement("Renamed"), later) << "marked for destruction, no longer found";
    world.Frame(0.02f);
    EXPECT_EQ(ui.FindElement("Renamed"), later);
    later->name = "";
    EXPECT_EQ(ui.FindElement(""), later);
    EXPECT_EQ(ui.FindElement("Renamed"), nullptr);
}

// Many names found in one pass are the elements the lookups one by one find:
// the first live element of each name, across renames and destruction.
TEST_F(HierarchyCacheTest, FindElementsFindsWhatFindElementFindsNameByName) {
    auto& ui = ui::UISystem::Of(world);
    auto* canvas = world.CreateGameObject("Canvas")->AddComponent<ui::Canvas>();
    auto element = [&](const char* name, bool active = true) {
        GameObject* g = world.CreateGameObject(name, canvas->transform());
        g->AddComponent<ui::Image>();
        g->SetActive(active);
        return g;
    };
    GameObject* shown = element("Shown");
    element("Off", false);
    element("Twice", false);
    GameObject* twice = element("Twice");  // the live one
    GameObject* renamed = element("Before");
    GameObject* doomed = element("Doomed");
    GameObject* again = element("Again");
    GameObject* againLive = element("Again");  // the first is destroyed below
    GameObject* pair = element("Pair");        // both live: the first one
    element("Pair");
    GameObject* empty = element("Nameless");
    GameObject* group = world.CreateGameObject("Group", canvas->transform());
    group->AddComponent<ui::UIRect>();
    world.Frame(0.02f);
    renamed->name = "After";
    empty->name = "";
    world.Destroy(doomed);
    world.Destroy(again);
    const std::vector<std::string_view> names = {"Shown", "Off",    "Twice", "Before", "After", "Doomed", "Again",
                                                 "Pair",  "",       "Group", "Missing", "Shown", "LongerThanAnyName"};
    const std::vector<GameObject*> expected = {shown, nullptr, twice, nullptr, renamed, nullptr, againLive,
                                               pair,  empty,   group, nullptr, shown,   nullptr};
    std::vector<GameObject*> found(names.size() + 1, shown);  // one slot more than names: left null
    ui.FindElements(names, found);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(std::string(names[i]));
        EXPECT_EQ(found[i], ui.FindElement(names[i]));
        EXPECT_EQ(found[i], expected[i]);
    }
    EXPECT_EQ(found.back(), nullptr);
}

namespace {

class Starter : public Behaviour {
public:
    std::string label;
    std::function<void()> onStart;
    void Start() override {
        if (journal) journal->push_back(label);
        if (onStart) onStart();
    }
};

}  // namespace

// Frames with nothing new to start look at no waiting behaviour; one switched
// on, enabled or added frames later, or switched on by another's Start, must
// still start when it would have.
TEST_F(HierarchyCacheTest, StartsReachBehavioursSwitchedOnLongAfterTheyWereAdded) {
    auto make = [&](const std::string& label, bool active) {
        GameObject* g = world.CreateGameObject(label);
        g->SetActive(active);
        auto* s = g->AddComponent<Starter>();
        s->label = label;
        return s;
    };
    Starter* early = make("early", true);
    Starter* hidden = make("hidden", false);
    Starter* disabled = make("disabled", true);
    disabled->SetEnabled(false);
    Starter* woken = make("woken", false);
    hidden->onStart = [&] { woken->gameObject()->SetActive(true); };
    for (int i = 0; i < 3; ++i) world.Frame(0.02f);
    log.push_back("|");
    hidden->gameObject()->SetActive(true);
    for (int i = 0; i < 3; ++i) world.Frame(0.02f);
    log.push_back("|");
    disabled->SetEnabled(true);
    world.Frame(0.02f);
    log.push_back("|");
    for (int i = 0; i < 3; ++i) world.Frame(0.02f);
    make("added", true);
    world.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "|", "hidden", "woken", "|", "disabled", "|", "added"}));
    EXPECT_TRUE(early->isActiveAndEnabled());
}

TEST_F(HierarchyCacheTest, ColliderJoinsABodyWhenMovedUnderItAndLeavesAsATrigger) {
    GameObject* floor = world.CreateGameObject("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
    GameObject* body = world.CreateGameObject("Body");
    body->transform()->SetPosition({0, 2, 0});
    body->AddComponent<Rigidbody>();
    GameObject* part = world.CreateGameObject("Part");
    part->transform()->SetPosition({0, 2, 0});
    auto* box = part->AddComponent<BoxCollider>();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) world.Frame(0.02f);
    };
    frames(1);  // the body has no shape of its own yet; the part stands still

    // Carried by the body, the box lands on the floor.
    part->transform()->SetParent(body->transform());
    frames(100);
    EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.05f);

    // A trigger is no part of the body's shape: nothing holds the body up.
    box->isTrigger = true;
    frames(60);
    EXPECT_LT(body->transform()->position().y, -1.0f);
}
