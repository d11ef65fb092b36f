/*
 * Tests three scene components by building small sets of game objects in a test world and checking
 * which are shown or where they end up. Most cases attach the component to an inactive object,
 * fill in its data, then activate the object and read the result at once. Only the test with a
 * moving ball steps frames, so that physics delivers the trigger entry.
 */
#include "PassengerWorld.h"

#include "tram/ActivateObjectsOnTrigger.h"
#include "tram/RandomActivateGameobjects.h"
#include "tram/WpPosition.h"

#include <map>

using namespace tramTest;
using namespace Halvorn::Track;

namespace {

class Props : public PassengerWorld {
protected:
    // Names start again at item0 on each call, so tests keep the returned pointers instead of
    // looking objects up by name.
    std::vector<GameObject*> Set(int n, bool active) {
        std::vector<GameObject*> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(world.CreateGameObject("item" + std::to_string(i)));
            out.back()->SetActive(active);
        }
        return out;
    }
    // The object is switched off before the component is added, so its list is already filled when
    // the caller activates it. Added to an active object, the component could start with an empty
    // list.
    template <class T>
    T* Inactive(const char* name, const std::vector<GameObject*>& set) {
        GameObject* g = world.CreateGameObject(name);
        g->SetActive(false);
        auto* c = g->AddComponent<T>();
        for (GameObject* o : set) c->allObjects.emplace_back(o);
        return c;
    }
    static int ShownCount(const std::vector<GameObject*>& set) {
        int n = 0;
        for (GameObject* g : set) n += g->activeSelf();
        return n;
    }
};

TEST_F(Props, RandomChoiceShowsExactlyOneObjectEachAboutEquallyOften) {
    // Seeded once, outside the loop: reseeding on each run would repeat the same draw and the
    // counts would never spread.
    world.random().InitState(7);
    std::map<int, int> chosen;
    for (int run = 0; run < 300; ++run) {
        auto set = Set(3, run % 2 == 0);  // shown or hidden before, it does not matter
        auto* r = Inactive<RandomActivateGameobjects>("random", set);
        r->gameObject()->SetActive(true);
        ASSERT_EQ(ShownCount(set), 1);
        // The reported number must be an index into the set, and it must point at the one object
        // left shown.
        ASSERT_TRUE(set[static_cast<size_t>(r->randomNumber)]->activeSelf());
        ++chosen[r->randomNumber];
    }
    ASSERT_EQ(chosen.size(), 3u);
    // 300 runs over 3 objects average 100 each; a tolerance of 30 accepts counts from 70 to 130.
    for (auto& [index, count] : chosen) EXPECT_NEAR(count, 100, 30) << index;
}

TEST_F(Props, TheSameSeedRepeatsTheChoice) {
    std::vector<int> runs[2];
    for (auto& run : runs) {
        world.random().InitState(42);
        for (int i = 0; i < 8; ++i) {
            auto* r = Inactive<RandomActivateGameobjects>("random", Set(5, true));
            r->gameObject()->SetActive(true);
            run.push_back(r->randomNumber);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(Props, AnEmptyRandomSetIsReportedAndChangesNothing) {
    auto* r = Inactive<RandomActivateGameobjects>("random", {});
    r->gameObject()->SetActive(true);
    EXPECT_TRUE(log->Contains("no objects to choose from"));
}

// With both switches off the set keeps its state. With both on, hiding wins: a shown set ends
// hidden and a hidden one stays hidden.
TEST_F(Props, EnteringTheVolumeShowsOrHidesTheSetByItsSwitches) {
    const struct {
        bool activate, deactivate, startShown, endShown;
    } rows[] = {{false, false, false, false}, {false, false, true, true}, {true, false, false, true},
                {false, true, true, false},   {true, true, true, false},   {true, true, false, false}};
    for (auto& r : rows) {
        auto set = Set(3, r.startShown);
        auto* zone = Inactive<ActivateObjectsOnTrigger>("zone", set);
        zone->gameObject()->SetActive(true);
        // The switches are set after activation, so they must be read on entry.
        zone->activateObjets = r.activate;
        zone->deactivateObjects = r.deactivate;
        GameObject* visitor = world.CreateGameObject("anything");
        // The handler is called directly, so no frames or overlap are needed.
        zone->OnTriggerEnter(visitor->AddComponent<BoxCollider>());
        EXPECT_EQ(ShownCount(set), r.endShown ? 3 : 0)
            << r.activate << r.deactivate << " started " << (r.startShown ? "shown" : "hidden");
    }
}

TEST_F(Props, ABodyEnteringTheVolumeSwitchesTheSetEveryTime) {
    auto set = Set(2, false);
    GameObject* g = world.CreateGameObject("zone");
    auto* box = g->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    auto* zone = g->AddComponent<ActivateObjectsOnTrigger>();
    for (GameObject* o : set) zone->allObjects.emplace_back(o);
    zone->activateObjets = true;
    GameObject* ball = world.CreateGameObject("ball");
    ball->transform()->SetPosition({0, 5, 0});
    // Without gravity the ball stays where each step puts it and cannot fall into the volume
    // early.
    ball->AddComponent<Rigidbody>()->useGravity = false;
    ball->AddComponent<SphereCollider>()->radius = 0.3f;
    Frames(2);
    EXPECT_EQ(ShownCount(set), 0);
    ball->transform()->SetPosition({0, 0, 0});
    Frames(3);
    EXPECT_EQ(ShownCount(set), 2);
    // Hiding the set by hand makes the second entry visible in the count. The ball must also leave
    // for some frames, or its return would not be a new entry.
    for (GameObject* o : set) o->SetActive(false);
    ball->transform()->SetPosition({0, 5, 0});
    Frames(3);
    ball->transform()->SetPosition({0, 0, 0});
    Frames(3);
    EXPECT_EQ(ShownCount(set), 2) << "a second entry acts again";
}

TEST_F(Props, WaypointMarkersTakeTheirPlaceByName) {
    const struct {
        const char* name;
        Vector3 local;
    } rows[] = {{"wpChar1", {9.42f, 1.62f, 0.67f}},
                {"wpChar2", {9.07f, 1.62f, -2.41f}},
                {"wpChar3", {10.51f, 1.501f, -1.111f}},
                {"wpChar4", {9.469f, 1.501f, -3.896f}},
                {"wpChar5", {1, 2, 3}},
                {"wpchar1", {1, 2, 3}}};
    GameObject* parent = world.CreateGameObject("tram");
    // The parent is moved and turned so that local and world coordinates differ; a marker placed
    // in world space would fail the check.
    parent->transform()->SetPosition({100, 0, 0});
    parent->transform()->SetRotation(Quat::Euler(0, 90, 0));
    for (auto& r : rows) {
        GameObject* g = world.CreateGameObject(r.name, parent->transform());
        // This starting position doubles as the "untouched" value: wpChar5 and the lower-case
        // wpchar1 must keep it, which shows that names match exactly, including case.
        g->transform()->SetLocalPosition({1, 2, 3});
        g->SetActive(false);
        g->AddComponent<WpPosition>();
        g->SetActive(true);
        EXPECT_EQ(g->transform()->localPosition(), r.local) << r.name;
    }
}

}  // namespace
