#include "LevelFixture.h"

#include "engine/input.h"
#include "engine/rect.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "engine/uisystem.h"
#include "level/HudReadout.h"
#include "level/InvectorJoystick.h"
#include "level/LevelBuilder.h"
#include "menu/SceneVocabulary.h"

#include <algorithm>
#include <fstream>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
namespace V = Halvorn::Track::SceneVocabulary;

namespace {

struct Screen {
    int w, h;
};
// A 4:3 window, the reference, full HD and a phone held upright.
constexpr Screen kScreens[] = {{800, 600}, {1280, 720}, {1920, 1080}, {720, 1280}};
constexpr float kLeastTextPixels = 16;

// Shown the whole time the train is driven: none may overlap another.
const char* const kStanding[] = {V::ThrottleSlider, V::TimerText,  "SpeedText",       "StopText",      V::SwitchLeftButton,
                                 V::SwitchRightButton, "StickBase", V::PauseButton, V::MusicButton, V::CameraButton};
// Shown for a while over the drive: none may cover a standing element.
const char* const kOverlays[] = {V::TurnLeftArrow, V::TurnRightArrow, V::AccelHand, V::BrakeHand, V::SwitchHand};
// They stop time until closed, so they may lie over the rest; they must fit.
const char* const kPopUps[] = {V::AiPopUp, V::TurningPopUp};

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}
engine::Rect Union(const engine::Rect& a, const engine::Rect& b) {
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.xMax(), b.xMax()) - x, std::max(a.yMax(), b.yMax()) - y};
}
std::string Describe(const engine::Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ", " +
           std::to_string(static_cast<int>(r.width)) + " x " + std::to_string(static_cast<int>(r.height)) + ")";
}

// A generous guess of the text's width in the game's font (DejaVu Sans), so
// a label that passes here is not cut in the window: capitals and wide
// letters about 0.8 of the size, narrow ones 0.4, the rest 0.64.
float TextWidthGuess(const std::string& text, float pixels) {
    float ems = 0;
    for (char c : text) {
        if (std::string_view("ilIjtfr.:, '").find(c) != std::string_view::npos) ems += 0.4f;
        else if ((c >= 'A' && c <= 'Z') || c == 'm' || c == 'w' || c == '<' || c == '>') ems += 0.8f;
        else ems += 0.64f;
    }
    return ems * pixels;
}

// Every level's HUD, shown whole (pop-ups, arrows and hands included) and
// laid out at each window size.
class HudLayout : public LevelFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        const std::string path = LevelPath(GetParam());
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        ASSERT_TRUE(LoadBuilt(engine::Json::parse(in), path, "Level"));
        for (const char* root : {V::Tags::Hud, "Help"}) ShowAll(FindAny(root));
        stick = FindAny(V::DriverStick)->GetComponent<InvectorJoystick>();
        readout = world.FindObjectOfType<HudReadout>(true);
        ASSERT_TRUE(stick && readout);
        world.Frame(static_cast<float>(kDt));  // the readouts write their texts
    }
    void ShowAll(engine::GameObject* g) {
        ASSERT_TRUE(g);
        g->SetActive(true);
        for (engine::Transform* child : g->transform()->children()) ShowAll(child->gameObject());
    }
    void LayOut(const Screen& s) {
        world.Get<engine::Input>().SetScreenSize(s.w, s.h);
        ui().Layout();
    }
    engine::ui::UISystem& ui() { return engine::ui::UISystem::Of(world); }
    // By name among every canvas's objects, shown or not.
    engine::GameObject* FindAny(std::string_view name) {
        for (auto* canvas : world.FindObjectsOfType<engine::ui::Canvas>(true))
            if (engine::GameObject* g = Within(canvas->gameObject(), name)) return g;
        return nullptr;
    }
    static engine::GameObject* Within(engine::GameObject* g, std::string_view name) {
        if (g->name == name) return g;
        for (engine::Transform* child : g->transform()->children())
            if (engine::GameObject* found = Within(child->gameObject(), name)) return found;
        return nullptr;
    }

    // What the element covers on screen: its own rectangle with all its parts.
    engine::Rect Covered(engine::GameObject* g) {
        engine::Rect r = g->GetComponent<engine::ui::UIRect>()->ScreenRect();
        for (engine::Transform* child : g->transform()->children())
            if (child->gameObject()->GetComponent<engine::ui::UIRect>()) r = Union(r, Covered(child->gameObject()));
        return r;
    }
    engine::Rect Covered(const char* name) {
        engine::GameObject* g = FindAny(name);
        EXPECT_TRUE(g) << name;
        if (!g) return {};
        engine::Rect r = Covered(g);
        if (std::string_view(name) == "StickBase") {
            // The knob's whole travel either way, for this window.
            stick->FollowScreen();
            engine::Rect knob = stick->GetComponent<engine::ui::UIRect>()->ScreenRect();
            knob.x -= stick->MovementRange;
            knob.width += 2 * stick->MovementRange;
            r = Union(r, knob);
        }
        return r;
    }
    // Where the banner that the level shows at the top centre lies (320 x 50
    // on the pop-ups' page, whose shorter side is 720 units).
    static engine::Rect Banner(const Screen& s) {
        const float k = static_cast<float>(std::min(s.w, s.h)) / 720;
        return {s.w / 2.0f - 160 * k, s.h - 50 * k, 320 * k, 50 * k};
    }

    InvectorJoystick* stick = nullptr;
    HudReadout* readout = nullptr;
};

}  // namespace

TEST_P(HudLayout, EveryElementFitsTheWindowAndNoneCoversAnother) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        LayOut(s);
        const engine::Rect window{0, 0, static_cast<float>(s.w), static_cast<float>(s.h)};
        auto inside = [&](const char* name) {
            const engine::Rect r = Covered(name);
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.xMax() <= window.width && r.yMax() <= window.height)
                << name << " at " << Describe(r);
        };
        for (const char* name : kStanding) inside(name);
        for (const char* name : kOverlays) inside(name);
        for (const char* name : kPopUps) inside(name);

        std::vector<std::pair<std::string, engine::Rect>> standing{{"the banner", Banner(s)}};
        for (const char* name : kStanding) standing.emplace_back(name, Covered(name));
        for (size_t i = 0; i < standing.size(); ++i)
            for (size_t j = i + 1; j < standing.size(); ++j)
                EXPECT_FALSE(Overlap(standing[i].second, standing[j].second))
                    << standing[i].first << " " << Describe(standing[i].second) << " overlaps " << standing[j].first << " "
                    << Describe(standing[j].second);
        // The throttle's labels, also where the cruising mark lies near an end.
        std::vector<engine::Rect> labels;
        for (engine::Transform* part : FindAny(V::ThrottleSlider)->transform()->children())
            if (part->gameObject()->name == "MarkLabel") {
                const engine::Rect r = part->gameObject()->GetComponent<engine::ui::UIRect>()->ScreenRect();
                for (const engine::Rect& other : labels) EXPECT_FALSE(Overlap(r, other)) << "throttle labels " << Describe(r);
                labels.push_back(r);
            }
        EXPECT_EQ(labels.size(), 3u);
        for (const char* overlay : kOverlays)
            for (const auto& [name, r] : standing)
                EXPECT_FALSE(Overlap(Covered(overlay), r)) << overlay << " covers " << name;
    }
}

TEST_P(HudLayout, TextStaysReadableAndInsideItsBox) {
    std::vector<engine::ui::Text*> texts;
    for (const char* root : {V::Tags::Hud, "Help"})
        for (auto* t : FindAny(root)->GetComponentsInChildren<engine::ui::Text>(true)) texts.push_back(t);
    ASSERT_GE(texts.size(), 20u) << "every label of the HUD and the help hands";
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        LayOut(s);
        for (engine::ui::Text* t : texts) {
            const float pixels = static_cast<float>(t->fontSize) * t->canvas()->scaleFactor();
            const std::string& name = t->gameObject()->name;
            EXPECT_GE(pixels, kLeastTextPixels) << name << " \"" << t->text << "\"";
            std::vector<std::string> shown{t->text};
            // The next stop's readout, however far its stops lie.
            if (name == "StopText")
                for (const std::string& stop : readout->stopNames)
                    for (float metres : {999.0f, 9900.0f}) shown.push_back(HudReadout::StopLabel(stop, metres));
            const float width = t->GetComponent<engine::ui::UIRect>()->ScreenRect().width;
            for (const std::string& text : shown)
                EXPECT_LE(TextWidthGuess(text, pixels), width) << name << " \"" << text << "\"";
        }
    }
}

// The knob must get past the junction threshold in every window, and after a
// resize its rest is where the new layout puts it.
TEST_P(HudLayout, TheStickReachesTheJunctionThresholdAtEverySize) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        LayOut(s);
        const engine::Vector3 centre = FindAny("StickBase")->transform()->position();
        for (float direction : {1.0f, -1.0f}) {
            // A finger far beyond the knob's travel, at the height of its rest.
            stick->MoveKnobTowards({centre.x + direction * 10000, centre.y});
            EXPECT_NEAR(stick->m_StartPos.x, centre.x, 0.01f) << "the rest taken from the new layout";
            EXPECT_NEAR(stick->m_StartPos.y, centre.y, 0.01f);
            EXPECT_GT(direction * stick->transform()->localPosition().x, InvectorJoystick::kSwitchThreshold);
            stick->Release();
            EXPECT_NEAR(stick->transform()->position().x, centre.x, 0.01f);
            EXPECT_NEAR(stick->transform()->position().y, centre.y, 0.01f);
        }
    }
}

// The cruising mark follows the line's speed; wherever it lies, even next to
// the brake or the power mark, its label keeps clear of theirs.
TEST(HudThrottleMarks, LabelsKeepApartWhereverTheCruisingMarkLies) {
    const struct {
        double speed;
        int max;
    } lines[] = {{0.5, 100}, {8, 100}, {25, 50}, {41, 50}, {50, 50}};
    for (const auto& l : lines) {
        SCOPED_TRACE(std::to_string(l.speed) + " m/s of " + std::to_string(l.max));
        engine::Json d = engine::Json::parse(R"({"level": 2, "line": [{"straight": 60}], "train": {"carts": 1}})");
        d["drive"] = {{"targetSpeed", l.speed}, {"maxForce", 4000}};
        d["slider"] = {{"max", l.max}};
        std::string error;
        auto scene = LevelBuilder::Build(d, "Marks.json", &error);
        ASSERT_TRUE(scene) << error;
        std::vector<std::pair<float, float>> spans;  // each label's bottom and top, in slider units
        for (const auto& o : *scene->find("objects"))
            if (o.value("name", "") == V::Tags::Hud)
                for (const auto& part : o["children"])
                    if (part.value("name", "") == V::ThrottleSlider)
                        for (const auto& mark : part["children"])
                            if (mark.value("name", "") == "MarkLabel") {
                                const auto& rect = mark["components"][0]["fields"];
                                const float y = rect["anchorOffset"][1], h = rect["sizeOffset"][1];
                                spans.emplace_back(y - h / 2, y + h / 2);
                            }
        ASSERT_EQ(spans.size(), 3u);
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first) << "labels overlap";
    }
}

// The level's own page over the HUD, the same in every level: its title and
// buttons fit and keep apart.
class PausePageLayout : public HudLayout {};

TEST_P(PausePageLayout, FitsAtEverySize) {
    ShowAll(FindAny(V::PausePage));
    const char* const parts[] = {"PauseTitle", "resumeBtn", "restartBtn", "homeBtn"};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        LayOut(s);
        std::vector<engine::Rect> rects;
        for (const char* name : parts) {
            const engine::Rect r = Covered(name);
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.xMax() <= s.w && r.yMax() <= s.h) << name << " at " << Describe(r);
            for (const engine::Rect& other : rects) EXPECT_FALSE(Overlap(r, other)) << name;
            rects.push_back(r);
        }
        for (auto* t : FindAny(V::PausePage)->GetComponentsInChildren<engine::ui::Text>(true)) {
            const float pixels = static_cast<float>(t->fontSize) * t->canvas()->scaleFactor();
            EXPECT_GE(pixels, kLeastTextPixels) << t->text;
            EXPECT_LE(TextWidthGuess(t->text, pixels), t->GetComponent<engine::ui::UIRect>()->ScreenRect().width) << t->text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, HudLayout, ::testing::Range(1, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });
INSTANTIATE_TEST_SUITE_P(FirstLevel, PausePageLayout, ::testing::Values(1));
