// Files a user or the network hands the game: each bad one is refused with
// one message and never crashes, hangs or reaches outside the assets folder.

#include "engine/assetpath.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"

#include "SceneFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace engine;

namespace {

// Gives scene text a component with a PrefabRef field, so that the path cases below go through the
// reading of a prefab reference.
class PrefabHolder : public Behaviour {
public:
    PrefabRef prefab;
};
// Registration happens during static initialization, before a test runs. The scene texts below
// must use exactly this type name.
const auto prefabHolderRegistration =
    RegisterComponent<PrefabHolder>("TestPrefabHolder").Field("prefab", &PrefabHolder::prefab);

// A file that cannot be opened yields an empty string here, not an error, so a misspelt name shows
// up later as a wrong message.
std::string Hostile(const std::string& name) {
    std::ifstream in(std::string(TRAMLINE_SOURCE_DIR) + "/tests/engine/data/hostile/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `depth` objects, each the only child of the one before.
std::string NestedChildren(int depth) {
    // The JSON itself nests 2 * depth + 2 levels, an object and an array per child plus the outer
    // pair. Depth 25 gives 52, under the parser's 64, so it reaches the limit on children; depth
    // 1000 gives 2002 and stops at the parser.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) text += R"({"name": "A", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}

std::string ManyObjects(int count) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < count; ++i) text += std::string(i ? "," : "") + R"({"name": "A"})";
    return text + "]}";
}

std::string SceneryPath(int points) {
    std::string path;
    // Points lie one unit apart along z, so 16385 of them end at z = 16384, well within the 1e6
    // bound on values, and the count alone is what breaks a limit.
    for (int i = 0; i < points; ++i) path += std::string(i ? "," : "") + "[0,0," + std::to_string(i) + "]";
    return R"({"objects": [{"name": "A", "components": [{"type": "LevelScenery", "fields": {"path": [)" + path + "]}}]}]}";
}

using HostileFiles = SceneFolder;

}  // namespace

TEST_F(HostileFiles, AreRefusedWholeWithOneMessage) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {Hostile("name-not-a-string.json"), "object '?': field 'name': expected a string"},
        {Hostile("number-beyond-double.json"), "Bad.json: a number is out of range"},
        {Hostile("number-beyond-float.json"), "object 'A': field 'position': number out of range"},
        {Hostile("unsigned-wraps.json"), "object 'A': field 'layer': integer out of range"},
        {Hostile("clip-outside-assets.json"), "field 'clip': path '../../../../etc/hostname': must not leave the assets folder"},
        {Hostile("scenery-far-away.json"), "field 'path': element 1: values lie within -1e6 .. 1e6"},
        {NestedChildren(25), "children nest deeper than 24 levels"},
        {NestedChildren(1000), "Bad.json: nested deeper than 64 levels"},
        {NestedChildren(15000), "Bad.json: nested deeper than 64 levels"},
        {ManyObjects(20001), "more than 20000 objects and components"},
        {SceneryPath(16385), "component 'LevelScenery': field 'path': at most 16384 points"},
        {R"({"objects": [{"name": "A", "components": [{"type": "LevelScenery", "fields": {"groundSize": 1e9}}]}]})",
         "component 'LevelScenery': field 'groundSize': must be between 1 and 100000"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestPrefabHolder", "fields": {"prefab": "/etc/passwd"}}]}]})",
         "field 'prefab': path '/etc/passwd': must be relative to the assets folder"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestPrefabHolder", "fields": {"prefab": "scenes/../../x.json"}}]}]})",
         "must not leave the assets folder"},
        {R"({"objects": [{"name": "A", "id": 18446744073709551615}]})", "field 'id': expected an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "ConfigurableJoint", "fields": {"linearLimit": {"limit": 1e39}}}]}]})",
         "component 'ConfigurableJoint': field 'linearLimit': number out of range"},
    };
    // A good scene is shown first, so that each refusal can also prove that the world was left as
    // it was.
    Write("Good", R"({"objects": [{"name": "Keeper"}]})");
    ASSERT_TRUE(world.scenes().LoadSceneNow("Good"));
    for (auto& c : cases) {
        // The trace is cut short because the deepest case is over 400,000 characters long.
        SCOPED_TRACE(c.text.substr(0, 120));
        Write("Bad", c.text);
        // A fresh capture for each case keeps the count of one message from including lines of
        // earlier cases.
        ScopedLogCapture capture;
        EXPECT_FALSE(world.scenes().LoadSceneNow("Bad"));
        // This must stop the test on failure, since the next line indexes the first captured
        // entry.
        ASSERT_EQ(capture->lines.size(), 1u);
        EXPECT_NE(capture->lines[0].text.find(c.message), std::string::npos) << capture->lines[0].text;
        EXPECT_NE(world.Find("Keeper"), nullptr) << "the scene that was shown stays";
        EXPECT_EQ(world.Find("A"), nullptr) << "nothing of a refused file is left";
    }
}

TEST_F(HostileFiles, LimitsThemselvesAreAccepted) {
    // The largest accepted values, each one below a count refused above: 24 against 25 levels,
    // 16384 against 16385 points.
    for (const std::string& text : {NestedChildren(24), SceneryPath(16384)}) {
        Write("Edge", text);
        EXPECT_TRUE(world.scenes().LoadSceneNow("Edge")) << text.substr(0, 80);
    }
}

TEST_F(HostileFiles, SceneNamesCannotLeaveTheScenesFolder) {
    std::filesystem::create_directories(dir / "outside");
    // The target really exists and holds a well-formed scene, so the refusal cannot be put down to
    // a missing file.
    std::ofstream(dir / "outside" / "Secret.json") << R"({"objects": [{"name": "Secret"}]})";
    ScopedLogCapture capture;
    EXPECT_FALSE(world.scenes().HasScene("../outside/Secret"));
    EXPECT_FALSE(world.scenes().LoadSceneNow("../outside/Secret"));
    EXPECT_EQ(world.Find("Secret"), nullptr);
    // The capture spans both calls, so asking whether the scene exists and trying to load it may
    // leave just one line between them.
    ASSERT_EQ(capture->lines.size(), 1u);
    EXPECT_NE(capture->lines[0].text.find("must not leave the assets folder"), std::string::npos)
        << capture->lines[0].text;
}

TEST(AssetPath, StaysInsideTheAssetsFolder) {
    // Two dots count only as a whole path component: "a..b/c..wav" passes, while "sounds/.." is
    // refused although it would lead no higher than the assets folder itself. The string with a
    // null byte is built with its length, 3, because a plain literal would end at the null.
    const struct {
        std::string relative;
        const char* refusal;  // empty: accepted
    } cases[] = {
        {"sounds/door_open.wav", ""},
        {"a..b/c..wav", ""},
        {"prefabs/./tram.json", ""},
        {"", "is empty"},
        {"/etc/passwd", "must be relative"},
        {"../settings.json", "must not leave"},
        {"sounds/../../x", "must not leave"},
        {"sounds/..", "must not leave"},
        {"sounds\\..\\x", "backslash"},
        {std::string("a\0b", 3), "control character"},
        {"a\nb", "control character"},
        {std::string(257, 'a'), "longer than 256 bytes"},
    };
    for (auto& c : cases) {
        std::string error;
        auto path = ResolveAssetPath("/root/of/assets", c.relative, &error);
        if (std::string(c.refusal).empty()) {
            ASSERT_TRUE(path) << c.relative << ": " << error;
            // An accepted path is the root, a slash and the text as given; "prefabs/./tram.json"
            // keeps its dot.
            EXPECT_EQ(*path, "/root/of/assets/" + c.relative);
        } else {
            EXPECT_FALSE(path) << c.relative;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.relative << ": " << error;
        }
    }
}

TEST(JsonText, NumbersAndDepthAreChecked) {
    std::string error;
    // Exactly 64 open brackets is the deepest text accepted, and one more is refused.
    EXPECT_TRUE(ParseJsonText(std::string(64, '[') + std::string(64, ']'), "t", &error)) << error;
    EXPECT_FALSE(ParseJsonText(std::string(65, '[') + std::string(65, ']'), "t", &error));
    EXPECT_EQ(error, "t: nested deeper than 64 levels");
    // The magnitude is beyond the largest double, about 1.8e308.
    EXPECT_FALSE(ParseJsonText("[-1e400]", "t", &error));
    EXPECT_EQ(error, "t: a number is out of range");

    float f = 0;
    long long i = 0;
    LoadContext ctx;
    // The largest float is about 3.4028e38, so 3.4e38 fits and 3.5e38 does not, though both are
    // ordinary doubles that parse without complaint. An empty result means success.
    EXPECT_EQ(ReadFiniteFloat(Json::parse("3.4e38"), f), "");
    EXPECT_EQ(ReadFiniteFloat(Json::parse("3.5e38"), f), "number out of range");
    EXPECT_TRUE(ReadInteger(Json::parse("9223372036854775807"), i));
    EXPECT_EQ(i, 9223372036854775807LL);
    // One more than the largest long long, 2^63 - 1, which the lines above read back exactly.
    EXPECT_FALSE(ReadInteger(Json::parse("9223372036854775808"), i));
    int small = 0;
    // This is 2^64 - 1, which would turn into -1 if it were simply narrowed to an int. The target
    // must keep its 0 when the read is refused.
    EXPECT_EQ(FieldCodec<int>::Read(Json::parse("18446744073709551615"), small, ctx), "integer out of range");
    EXPECT_EQ(small, 0);
}
