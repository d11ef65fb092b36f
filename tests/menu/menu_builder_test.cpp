/*
 * Hands MenuBuilder::BuildMenu descriptions made in memory and checks both outcomes: a bad one is
 * refused with a message naming the source and the exact field, and a good one arrives in the
 * components of the built scene. Good supplies the valid description; the first test damages a
 * copy in one place per case, and the second searches the resulting object tree.
 */
#include "engine/serialize.h"
#include "menu/MenuBuilder.h"

#include <gtest/gtest.h>

using namespace Halvorn::Track;
using engine::Json;

namespace {

Json Good() {
    Json scores = Json::array();
    // The scores run from 100 to 114, all different, so a shifted or reordered list would be
    // noticed. The first tram has no color, which makes that field optional.
    for (int i = 0; i < 15; ++i) scores.push_back(100 + i);
    return Json{{"levelScores", scores},
                {"trams", Json::array({Json{{"name", "Tram0"}, {"cost", 0}},
                                       Json{{"name", "Tram1"}, {"color", {0.1, 0.2, 0.3}}, {"cost", 150}}})}};
}

}  // namespace

TEST(MenuBuilder, BadDescriptionsNameTheirField) {
    const struct {
        std::function<void(Json&)> edit;
        const char* message;
    } cases[] = {
        {[](Json& d) { d["levelScores"].erase(0); }, "m.json: levelScores: expected 15 entries, one per level"},
        {[](Json& d) { d["levelScores"][3] = 2.5; }, "m.json: levelScores[3]: expected a whole number 0 … 1000000"},
        {[](Json& d) { d["trams"][1]["cost"] = -1; }, "m.json: trams[1].cost: expected a whole number 0 … 1000000"},
        {[](Json& d) { d["trams"][1]["colour"] = 1; }, "m.json: trams[1].colour: unknown field"},
        {[](Json& d) {
             d["trams"][0]["color"] = {1, 2, 0};
         },
         "m.json: trams[0].color: each part 0 … 1"},
        {[](Json& d) { d["trams"] = Json::array(); }, "m.json: trams: expected a non-empty array"},
        {[](Json& d) { d["extra"] = 1; }, "m.json: extra: unknown field"},
    };
    for (const auto& c : cases) {
        // Each case edits a new copy, so the message can only come from its own change.
        Json d = Good();
        c.edit(d);
        std::string error;
        EXPECT_FALSE(MenuBuilder::BuildMenu(d, "m.json", &error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST(MenuBuilder, TheDescriptionReachesTheGarageAndTheRewardPage) {
    std::string error;
    auto scene = MenuBuilder::BuildMenu(Good(), "m.json", &error);
    ASSERT_TRUE(scene) << error;
    std::vector<Json> found;
    // Visits an object before its children, in document order. Absent components or children count
    // as empty lists.
    std::function<void(const Json&)> walk = [&](const Json& o) {
        for (const Json& c : o.value("components", Json::array()))
            if (c["type"] == "TramSelection" || c["type"] == "LevelComplete" || c["type"] == "LoadCurrentLevel")
                found.push_back(c);
        for (const Json& child : o.value("children", Json::array())) walk(child);
    };
    for (const Json& o : (*scene)["objects"]) walk(o);
    int buttons = 0;
    for (const Json& c : found) {
        if (c["type"] == "TramSelection") {
            EXPECT_EQ(c["fields"]["costs"], Json::array({0, 150}));
        } else if (c["type"] == "LevelComplete") {
            EXPECT_EQ(c["fields"]["levelScores"], Good()["levelScores"]);
        } else {
            // The count goes up before the comparison, so the first button found must carry level
            // 1, the second level 2 and so on. A gap, a repeat or a swapped pair fails here.
            EXPECT_EQ(c["fields"]["currentLevel"], ++buttons);
        }
    }
    EXPECT_EQ(buttons, 15);
}
