#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"

#include "SceneFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace engine;

namespace {

class Holder : public Behaviour {
public:
    int count = 0;
    float speed = 1.5f;
    bool flag = false;
    std::string label;
    Vector3 offset{0, 0, 0};
    Quaternion turn{1, 0, 0, 0};
    Color tint;
    std::vector<int> numbers;
    Ref<GameObject> target;
    Ref<Holder> peer;
    std::vector<Ref<GameObject>> group;
    bool sawPeerInAwake = false;
    void Awake() override { sawPeerInAwake = peer.get() != nullptr; }
};

const auto holderRegistration = RegisterComponent<Holder>("TestHolder")
                                    .Field("count", &Holder::count)
                                    .Field("speed", &Holder::speed)
                                    .Field("flag", &Holder::flag)
                                    .Field("label", &Holder::label)
                                    .Field("offset", &Holder::offset)
                                    .Field("turn", &Holder::turn)
                                    .Field("tint", &Holder::tint)
                                    .Field("numbers", &Holder::numbers)
                                    .Field("target", &Holder::target)
                                    .Field("peer", &Holder::peer)
                                    .Field("group", &Holder::group);

using SceneFiles = SceneFolder;

}  // namespace

TEST_F(SceneFiles, TheDocumentedExampleLoads) {
    std::ifstream doc(std::string(TRAMLINE_SOURCE_DIR) + "/docs/scene-format.md");
    std::stringstream text;
    text << doc.rdbuf();
    std::smatch m;
    std::string s = text.str();
    ASSERT_TRUE(std::regex_search(s, m, std::regex("```json\\n([\\s\\S]*?)```")));
    Write("Example", m[1].str());
    ASSERT_TRUE(world.scenes().LoadSceneNow("Example"));
    GameObject* platform = world.Find("Platform");
    ASSERT_NE(platform, nullptr);
    EXPECT_NEAR(platform->transform()->position().y, 0.4f, 1e-5f);
    EXPECT_NEAR(platform->transform()->position().x, 3.0f, 1e-5f);
    ASSERT_NE(platform->GetComponent<MeshFilter>(), nullptr);
    EXPECT_EQ(platform->GetComponent<MeshFilter>()->mesh->vertices().size(), 24u);
    EXPECT_EQ(world.Find("Sign"), nullptr) << "inactive objects are not found";
    EXPECT_EQ(world.scenes().GetActiveScene()->name, "Example");
    EXPECT_EQ(world.scenes().GetActiveScene()->GetRootGameObjects().size(), 2u);
}

TEST_F(SceneFiles, EveryFieldKindAndForwardReferences) {
    Write("Kinds", R"({"objects": [
      {"id": 1, "name": "A", "components": [{"type": "TestHolder", "id": 10, "fields": {
        "count": -7, "speed": 2, "flag": true, "label": "hi", "offset": [1, 2, 3],
        "turn": {"euler": [0, 90, 0]}, "tint": [1, 0, 0], "numbers": [4, 5],
        "target": {"ref": 2}, "peer": {"ref": 2}, "group": [{"ref": 1}, {"ref": 20}, null]}}]},
      {"id": 2, "name": "B", "components": [{"type": "TestHolder", "id": 20, "enabled": false}]}
    ]})");
    ASSERT_TRUE(world.scenes().LoadSceneNow("Kinds"));
    Holder* a = world.Find("A")->GetComponent<Holder>();
    Holder* b = world.Find("B")->GetComponent<Holder>();
    EXPECT_EQ(a->count, -7);
    EXPECT_EQ(a->speed, 2.0f);
    EXPECT_TRUE(a->flag);
    EXPECT_EQ(a->label, "hi");
    EXPECT_EQ(a->offset, Vector3(1, 2, 3));
    EXPECT_TRUE(Quat::Approximately(a->turn, Quat::Euler(0, 90, 0)));
    EXPECT_EQ(a->tint, (Color{1, 0, 0, 1}));
    EXPECT_EQ(a->numbers, (std::vector<int>{4, 5}));
    EXPECT_EQ(a->target.get(), b->gameObject());
    EXPECT_EQ(a->peer.get(), b);
    EXPECT_TRUE(a->sawPeerInAwake) << "references are resolved before Awake";
    ASSERT_EQ(a->group.size(), 3u);
    EXPECT_EQ(a->group[1].get(), b->gameObject());
    EXPECT_EQ(a->group[2].get(), nullptr);
    EXPECT_FALSE(b->enabled());
}

TEST_F(SceneFiles, BadFilesAreRefusedWithFileObjectAndField) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"objects\": [ {\"name\": \"A\",, } ]}", "line 1 column"},
        {R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})", "object 'A': unknown component type 'NoSuchThing'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestHolder", "fields": {"cuont": 1}}]}]})", "object 'A': component 'TestHolder': unknown field 'cuont'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestHolder", "fields": {"count": "three"}}]}]})", "object 'A': component 'TestHolder': field 'count': expected an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestHolder", "fields": {"count": 4294967296}}]}]})", "field 'count': integer out of range"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestHolder", "fields": {"target": {"ref": 99}}}]}]})", "object 'A': component 'TestHolder': field 'target': dangling reference 99"},
        {R"({"objects": [{"id": 1, "name": "A"}, {"id": 1, "name": "B"}]})", "object 'B': field 'id': id 1 is used twice"},
        {R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})", "object 'A': unknown field 'positon'"},
        {R"({"objects": [{"name": "A", "children": [{"name": "C", "scale": [1, 1]}]}]})", "object 'C': field 'scale': expected [x, y, z]"},
        {R"({"objects": [{"id": 5, "name": "A", "components": [{"type": "TestHolder", "fields": {"peer": {"ref": 5}}}]}, {"name": "X"}]})", ""},
        {R"({"things": []})", "expected an object with an \"objects\" array"},
    };
    Write("Good", R"({"objects": [{"name": "Keeper"}]})");
    ASSERT_TRUE(world.scenes().LoadSceneNow("Good"));
    for (auto& c : cases) {
        Write("Bad", c.text);
        ScopedLogCapture capture;
        bool loaded = world.scenes().LoadSceneNow("Bad");
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(loaded) << c.text;
            ASSERT_TRUE(world.scenes().LoadSceneNow("Good"));
            continue;
        }
        EXPECT_FALSE(loaded) << c.text;
        ASSERT_EQ(capture->lines.size(), 1u) << c.text;
        EXPECT_NE(capture->lines[0].text.find(c.message), std::string::npos) << capture->lines[0].text;
        EXPECT_NE(capture->lines[0].text.find("Bad.json"), std::string::npos) << capture->lines[0].text;
        EXPECT_NE(world.Find("Keeper"), nullptr) << "the scene that was shown stays";
        EXPECT_EQ(world.Find("A"), nullptr) << "nothing of a refused file is left";
    }
}

TEST_F(SceneFiles, ADescriptionInHandLoadsUnderTheSceneNameWithoutAskingItsSource) {
    int asked = 0;
    world.scenes().SetBuildList({"First", "Held"});
    world.scenes().RegisterSource("Held", [&asked](std::string*) -> std::optional<Json> {
        ++asked;
        return Json::parse(R"({"objects": [{"name": "FromSource"}]})");
    });
    Write("First", R"({"objects": [{"name": "Keeper"}]})");
    ASSERT_TRUE(world.scenes().LoadSceneNow("First"));
    ASSERT_TRUE(world.scenes().LoadSceneNow("Held", Json::parse(R"({"objects": [{"name": "InHand"}]})")));
    EXPECT_EQ(asked, 0);
    EXPECT_NE(world.Find("InHand"), nullptr);
    EXPECT_EQ(world.Find("Keeper"), nullptr) << "the scene shown before is replaced";
    EXPECT_EQ(world.scenes().GetActiveScene()->name, "Held");
    EXPECT_EQ(world.scenes().GetActiveScene()->buildIndex, 1);

    ScopedLogCapture capture;
    EXPECT_FALSE(world.scenes().LoadSceneNow("Held", Json::parse(R"({"objects": [{"name": "A", "bogus": 1}]})")));
    ASSERT_EQ(capture->lines.size(), 1u);
    EXPECT_NE(capture->lines[0].text.find("scene Held: object 'A': unknown field 'bogus'"), std::string::npos)
        << capture->lines[0].text;
    EXPECT_NE(world.Find("InHand"), nullptr) << "a refused description leaves the scene that was shown";
}

TEST_F(SceneFiles, LoadByNameTakesEffectAfterTheFrame) {
    Write("One", R"({"objects": [{"name": "First"}]})");
    Write("Two", R"({"objects": [{"name": "Second"}]})");
    world.scenes().SetBuildList({"One", "Two"});
    ASSERT_TRUE(world.scenes().LoadSceneNow("One"));
    class Switcher : public Behaviour {
    public:
        bool sawFirstAfterRequest = false;
        void Update() override {
            world().scenes().LoadScene(1);
            sawFirstAfterRequest = world().Find("First") != nullptr;
        }
    };
    auto* keeper = world.CreateGameObject("Keeper");
    auto* s = keeper->AddComponent<Switcher>();
    world.KeepAcrossLoads(keeper);
    world.Frame(0.016f);
    EXPECT_TRUE(s->sawFirstAfterRequest);
    EXPECT_EQ(world.Find("First"), nullptr);
    EXPECT_NE(world.Find("Second"), nullptr);
    EXPECT_NE(world.Find("Keeper"), nullptr) << "kept objects survive the load";
    EXPECT_EQ(world.scenes().GetActiveScene()->buildIndex, 1);
}

TEST_F(SceneFiles, AsyncLoadReportsProgressThenNotifies) {
    Write("One", R"({"objects": [{"name": "First"}]})");
    Write("Two", R"({"objects": [{"name": "Second"}]})");
    ASSERT_TRUE(world.scenes().LoadSceneNow("One"));
    std::vector<std::string> loaded;
    world.scenes().AddSceneLoadedListener([&](Scene& s) { loaded.push_back(s.name); });
    auto op = world.scenes().LoadSceneAsync("Two");
    std::vector<float> progress;
    for (int i = 0; i < 10 && !op->isDone(); ++i) {
        world.Frame(0.016f);
        progress.push_back(op->progress);
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.front(), 1.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Two"}));
    EXPECT_NE(world.Find("Second"), nullptr);
}

TEST_F(SceneFiles, InstantiateRemapsReferencesInsideTheCopy) {
    Write("R", R"({"objects": [{"id": 1, "name": "Root", "components": [{"type": "TestHolder", "fields": {
        "target": {"ref": 2}, "peer": {"ref": 3}}}], "children": [{"id": 2, "name": "Kid"}]},
        {"id": 3, "name": "Outside", "components": [{"type": "TestHolder"}]}]})");
    ASSERT_TRUE(world.scenes().LoadSceneNow("R"));
    GameObject* root = world.Find("Root");
    GameObject* copy = world.Instantiate(*root);
    Holder* h = copy->GetComponent<Holder>();
    EXPECT_EQ(h->target.get(), copy->transform()->GetChild(0)->gameObject()) << "inside: points into the copy";
    EXPECT_EQ(h->peer.get(), world.Find("Outside")->GetComponent<Holder>()) << "outside: kept";
}
