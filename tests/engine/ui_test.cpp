/*
 * Builds canvases and elements in a World and checks the way from layout to input: anchors and
 * canvas scale give screen rectangles, pointer events are routed by those rectangles, and buttons
 * and sliders react to them. Input is queued by the UI system's Tap, Press, Drag and Release or
 * fed through Input, and takes effect when the world runs a frame, so most tests queue, run a
 * frame and then look. Geometry is read after a layout pass. Toasts, visibility and loading a UI
 * from JSON are tested at the end.
 */
#include "engine/input.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "engine/uisystem.h"
#include "engine/world.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace {

class UITest : public ::testing::Test {
protected:
    World world;
    // This reference and the next are initialised from world, which therefore has to be declared
    // before them.
    Input& input = world.Get<Input>();
    UISystem& ui = UISystem::Of(world);

    void Frame(float dt = 0.02f) { world.Frame(dt); }

    // The tests leave the scale settings at their defaults. On the default 1280 by 720 screen that
    // gives a scale of 1, so page units equal pixels until a test resizes the screen.
    Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        auto* c = world.CreateGameObject(name)->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    // C must be a component that brings a UIRect with it, since the one found on the object is
    // used unchecked. Anchors and pivot keep their centred defaults, so position is the offset of
    // the element's centre from its parent's centre.
    template <class C>
    C* Make(const std::string& name, Component* parent, Vector2 position, Vector2 size) {
        GameObject* g = world.CreateGameObject(name, parent->transform());
        C* c = g->AddComponent<C>();
        auto* rt = g->GetComponent<UIRect>();
        rt->anchorOffset = position;
        rt->sizeOffset = size;
        return c;
    }
    // Lays out first, so the rectangle includes changes made since the last frame. A test that
    // wants to see what the frame itself did must call ScreenRect directly.
    Rect ScreenRectOf(Component* c) {
        ui.Layout();
        return c->GetComponent<UIRect>()->ScreenRect();
    }
};

// Allows for rounding, as scale factors such as the square root of 2 are not exact in a float.
void ExpectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

struct LayoutCase {
    const char* what;
    int screenW, screenH;
    Canvas::ScaleMode mode;
    float match;
    // In page units and fractions of the parent, before the canvas scale is applied.
    Vector2 anchorMin, anchorMax, pivot, sizeOffset, anchorOffset;
    Rect expected;  // screen pixels
};

}  // namespace

TEST_F(UITest, RectLayoutFromAnchorsPivotAndCanvasScale) {
    // The width ratio is 2560 / 1280 = 2 and the height ratio 720 / 720 = 1. A half-way match
    // blends them as powers, 2^0.5 * 1^0.5; a plain average would give 1.5.
    const float k = std::sqrt(2.0f);
    // The top-right case, traced: matching height gives 1440 / 720 = 2, so the element is 200 by
    // 100. Its pivot, the top-right corner, sits 20 pixels in from (1280, 1440), so the lower-left
    // corner is at 1280 - 20 - 200 = 1060 and 1440 - 20 - 100 = 1320. In the bottom strip the
    // pivot is the top edge at 100, so a height of 80 starts at 20.
    const LayoutCase cases[] = {
        {"centred, reference screen", 1280, 720, Canvas::ScaleMode::ScaleWithScreenSize, 0,
         {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {590, 335, 100, 50}},
        {"double screen doubles everything", 2560, 1440, Canvas::ScaleMode::ScaleWithScreenSize, 0,
         {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 0}, {1200, 670, 200, 100}},
        {"bottom-left corner, matching width", 1280, 1440, Canvas::ScaleMode::ScaleWithScreenSize, 0,
         {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {10, 20, 100, 50}},
        {"top-right corner, matching height", 1280, 1440, Canvas::ScaleMode::ScaleWithScreenSize, 1,
         {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}, {1060, 1320, 200, 100}},
        {"stretched with margins, half-way blend", 2560, 720, Canvas::ScaleMode::ScaleWithScreenSize, 0.5f,
         {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {10 * k, 10 * k, 2560 - 20 * k, 720 - 20 * k}},
        {"bottom strip stretched across, pivot at its top", 1280, 720, Canvas::ScaleMode::ScaleWithScreenSize, 0,
         {0, 0}, {1, 0}, {0.5f, 1}, {0, 80}, {0, 100}, {0, 20, 1280, 80}},
        {"constant pixel size", 1000, 1000, Canvas::ScaleMode::ConstantPixelSize, 0,
         {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {425, 425, 150, 150}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.Get<Input>().SetScreenSize(c.screenW, c.screenH);
        auto* canvas = w.CreateGameObject("Canvas")->AddComponent<Canvas>();
        canvas->scaleMode = c.mode;
        canvas->matchWidthOrHeight = c.match;
        // Set for every case, though only the constant mode may be affected by it: there 100 units
        // become 150 pixels, and (1000 - 150) / 2 = 425.
        canvas->constantScaleFactor = 1.5f;
        GameObject* g = w.CreateGameObject("Element", canvas->transform());
        auto* rt = g->AddComponent<Image>()->GetComponent<UIRect>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->sizeOffset = c.sizeOffset;
        rt->anchorOffset = c.anchorOffset;
        UISystem::Of(w).Layout();
        ExpectRectNear(rt->ScreenRect(), c.expected);
    }
}

// Expand keeps the whole reference page on the screen (the smaller ratio),
// Shrink fills the screen with it (the larger); both follow a resize.
TEST_F(UITest, ScreenMatchModesTakeTheSmallerOrTheLargerRatio) {
    using Mode = Canvas::ScreenMatchMode;
    // For the 1280 by 720 page on a 720 by 1280 screen the ratios are 0.5625 and 1.7778: Expand
    // takes the first and Shrink the second.
    const struct {
        const char* what;
        Mode mode;
        Vector2 reference;
        int w, h;
        float scale;
    } cases[] = {
        {"expand, landscape", Mode::Expand, {720, 720}, 1280, 720, 1.0f},
        {"expand, portrait", Mode::Expand, {720, 720}, 720, 1280, 1.0f},
        {"expand, 4:3", Mode::Expand, {720, 720}, 800, 600, 600.0f / 720.0f},
        {"expand, full HD", Mode::Expand, {720, 720}, 1920, 1080, 1.5f},
        {"expand, wide reference in portrait", Mode::Expand, {1280, 720}, 720, 1280, 720.0f / 1280.0f},
        {"shrink, portrait", Mode::Shrink, {1280, 720}, 720, 1280, 1280.0f / 720.0f},
        {"match width ignores the height", Mode::MatchWidthOrHeight, {1280, 720}, 640, 1280, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.Get<Input>().SetScreenSize(c.w, c.h);
        auto* canvas = w.CreateGameObject("Canvas")->AddComponent<Canvas>();
        canvas->screenMatchMode = c.mode;
        canvas->referenceResolution = c.reference;
        // Read without a layout pass, so the factor has to follow the screen size by itself.
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
        w.Get<Input>().SetScreenSize(c.w * 2, c.h * 2);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale * 2) << "after a resize";
    }
}

TEST_F(UITest, NestedRectsFollowTheirParentAndScreenResizes) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* panel = Make<Image>("Panel", canvas, {0, 0}, {400, 200});
    auto* corner = Make<Image>("Corner", panel, {0, 0}, {40, 20});
    auto* rt = corner->GetComponent<UIRect>();
    // Ties the corner element's bottom-right to the panel's. The panel spans x 440 to 840 and y
    // 260 to 460, so an element 40 wide starts at x = 800, y = 260.
    rt->anchorMin = rt->anchorMax = rt->pivot = {1, 0};
    ExpectRectNear(ScreenRectOf(corner), {800, 260, 40, 20});
    input.SetScreenSize(640, 360);
    ExpectRectNear(ScreenRectOf(corner), {400, 130, 20, 10});
}

TEST_F(UITest, MovingTheTransformMovesTheAnchoredPosition) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* knob = Make<Image>("Knob", canvas, {0, 0}, {20, 20});
    ui.Layout();
    EXPECT_EQ(knob->transform()->position(), Vector3(640, 360, 0)) << "world positions are screen pixels";
    knob->transform()->SetPosition({700, 300, 0});  // as a stick's knob follows a finger
    // This pass takes the Transform's move over into the anchor offset. It has to run before the
    // resize below, so that the move is measured at scale 1.
    ui.Layout();
    auto* rt = knob->GetComponent<UIRect>();
    EXPECT_EQ(rt->anchorOffset, Vector2(60, -60));
    input.SetScreenSize(2560, 1440);
    ui.Layout();
    // At scale 2 the offset (60, -60) counts double from the new centre (1280, 720): 1280 + 120 =
    // 1400 and 720 - 120 = 600.
    EXPECT_EQ(knob->transform()->position(), Vector3(1400, 600, 0)) << "kept in page units";
}

// Hidden pages are laid out again only once shown: whatever happened to
// them meanwhile must come out as if every pass had reached them.
TEST_F(UITest, AHiddenElementShownAgainTakesItsLayoutOrTheMoveMadeWhileHidden) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* page = Make<Image>("Page", canvas, {0, 0}, {400, 200});
    auto* moved = Make<Image>("Moved", page, {0, 0}, {20, 20});
    auto* offset = Make<Image>("Offset", page, {0, 0}, {20, 20});
    page->gameObject()->SetActive(false);
    Frame();
    // Of the two hidden elements, one is moved by its Transform and the other by its offset. Each
    // must win over the stale value on the other side once the page is shown: 640 + 900 = 1540 for
    // this one, and (640 + 50, 360 - 30) for the other.
    moved->transform()->SetLocalPosition({900, 0, 0});  // a page sliding in from the side
    offset->GetComponent<UIRect>()->anchorOffset = {50, -30};
    Frame();
    page->gameObject()->SetActive(true);
    ui.Layout();
    EXPECT_EQ(moved->transform()->position(), Vector3(1540, 360, 0));
    EXPECT_EQ(moved->GetComponent<UIRect>()->anchorOffset, Vector2(900, 0));
    EXPECT_EQ(offset->transform()->position(), Vector3(690, 330, 0));
    EXPECT_EQ(ui.FindElement("Offset"), offset->gameObject());
    page->gameObject()->SetActive(false);
    EXPECT_EQ(ui.FindElement("Offset"), nullptr) << "hidden elements are not found";
    input.SetScreenSize(640, 360);
    ui.Layout();
    // At scale 0.5 the offset (50, -30) becomes (25, -15) from the centre (320, 180), although the
    // page is hidden during the pass.
    EXPECT_EQ(offset->transform()->position(), Vector3(345, 165, 0)) << "a hidden page follows a resize";
}

namespace {

struct RoutingCase {
    const char* what;
    // Applied to the upper element or its canvas before the tap. The two counts below tell apart a
    // tap that passes through (1, 0) from one that is blocked without a click (0, 0).
    std::function<void(Image& aboveImage, Button& above, Canvas& aboveCanvas)> change;
    int expectBelow, expectAbove;
};

}  // namespace

TEST_F(UITest, TapGoesToTheTopmostElementThatTakesIt) {
    const RoutingCase cases[] = {
        {"later in hierarchy is on top", [](Image&, Button&, Canvas&) {}, 0, 1},
        {"raycastTarget off passes through", [](Image& i, Button&, Canvas&) { i.raycastTarget = false; }, 1, 0},
        {"inactive is skipped", [](Image& i, Button&, Canvas&) { i.gameObject()->SetActive(false); }, 1, 0},
        {"disabled image is skipped", [](Image& i, Button&, Canvas&) { i.SetEnabled(false); }, 1, 0},
        {"transparent image still blocks", [](Image& i, Button&, Canvas&) { i.color.a = 0; }, 0, 1},
        {"non-interactable blocks without clicking", [](Image&, Button& b, Canvas&) { b.interactable = false; },
         0, 0},
        {"disabled button blocks (its image does) without clicking",
         [](Image&, Button& b, Canvas&) { b.SetEnabled(false); }, 0, 0},
        {"lower canvas sorting order is below", [](Image&, Button&, Canvas& c) { c.sortingOrder = -1; }, 1, 0},
        {"disabled canvas takes nothing", [](Image&, Button&, Canvas& c) { c.SetEnabled(false); }, 1, 0},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        UISystem& system = UISystem::Of(w);
        auto* belowCanvas = w.CreateGameObject("BelowCanvas")->AddComponent<Canvas>();
        // Both canvases have the same sorting order, so the one created later lies on top. The two
        // elements keep their default rectangles and overlap at the screen centre.
        auto* aboveCanvas = w.CreateGameObject("AboveCanvas")->AddComponent<Canvas>();
        GameObject* b = w.CreateGameObject("Below", belowCanvas->transform());
        b->AddComponent<Image>();
        auto* below = b->AddComponent<Button>();
        GameObject* a = w.CreateGameObject("Above", aboveCanvas->transform());
        auto* aboveImage = a->AddComponent<Image>();
        auto* above = a->AddComponent<Button>();
        int belowClicks = 0, aboveClicks = 0;
        below->onClick.AddListener([&] { ++belowClicks; });
        above->onClick.AddListener([&] { ++aboveClicks; });
        c.change(*aboveImage, *above, *aboveCanvas);
        // True even where neither button clicks, because something still takes the tap.
        EXPECT_TRUE(system.TapAt({640, 360}));
        w.Frame(0.02f);
        // The second frame would reveal a click that is delivered twice.
        w.Frame(0.02f);
        EXPECT_EQ(belowClicks, c.expectBelow);
        EXPECT_EQ(aboveClicks, c.expectAbove);
    }
}

TEST_F(UITest, TapByNameClicksOnceAndTheLabelPassesItToTheButton) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* play = Make<Button>("Play", canvas, {0, 0}, {200, 80});
    play->gameObject()->AddComponent<Image>();
    // The label lies over the button and takes the hit, but it has no click handler, so the event
    // has to climb to its parent.
    auto* label = Make<Text>("Label", play, {0, 0}, {100, 30});
    label->text = "PLAY";
    int clicks = 0;
    play->onClick.AddListener([&] { ++clicks; });
    EXPECT_TRUE(ui.Tap("Label"));
    EXPECT_EQ(clicks, 0) << "pointer events wait for the frame";
    Frame();
    EXPECT_EQ(clicks, 1);
    Frame();
    EXPECT_EQ(clicks, 1);
    // The button has no text of its own; the lookup by name finds the text in its child.
    EXPECT_EQ(ui.GetText("Play"), "PLAY");
    ScopedLogCapture log;
    play->gameObject()->SetActive(false);
    EXPECT_FALSE(ui.Tap("Play"));
    EXPECT_TRUE(log->Contains("no active element named 'Play'"));
}

TEST_F(UITest, ReleasingAwayFromTheButtonDoesNotClick) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* button = Make<Button>("Ok", canvas, {0, 0}, {100, 100});
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    ui.Press("Ok");
    Frame();
    EXPECT_TRUE(button->pressed());
    // The button reaches 50 units from its centre, so 300 is well outside, while the 20 by 20 used
    // further down is still inside.
    ui.Drag("Ok", 300, 0);
    ui.Release("Ok");
    Frame();
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(clicks, 0);
    // This time press, drag and release are queued for a single frame and must still be handled in
    // that order. Above, the press had a frame of its own.
    ui.Press("Ok");
    ui.Drag("Ok", 20, 20);  // still over it
    ui.Release("Ok");
    Frame();
    EXPECT_EQ(clicks, 1);
}

namespace {

// Records the events it receives, in order. It draws nothing, so it shows that a handler needs
// only a rectangle to be hit.
class PointerProbe : public Behaviour,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public DragHandler {
public:
    std::vector<std::string> events;
    std::vector<PointerEventData> data;
    void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(const PointerEventData& e) override { Note("click", e); }
    void OnDrag(const PointerEventData& e) override { Note("drag", e); }
    // Appends to both lists together, so events[i] and data[i] describe the same event.
    void Note(const char* what, const PointerEventData& e) {
        events.push_back(what);
        data.push_back(e);
    }
};

}  // namespace

TEST_F(UITest, TouchesFromInputReachAHandlerWithoutAGraphic) {
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* g = world.CreateGameObject("Stick", canvas->transform());
    // Centred on the screen, this covers x 540 to 740 and y 260 to 460, so both touch points below
    // lie inside and the release counts as a click.
    g->AddComponent<UIRect>()->sizeOffset = {200, 200};
    auto* probe = g->AddComponent<PointerProbe>();
    input.FeedTouch(2, TouchPhase::Began, {650, 370});
    Frame();
    input.FeedTouch(2, TouchPhase::Moved, {700, 380});
    Frame();
    // Ends where the last move left it, so no second drag is expected.
    input.FeedTouch(2, TouchPhase::Ended, {700, 380});
    Frame();
    // The up event comes before the click.
    ASSERT_EQ(probe->events, (std::vector<std::string>{"down", "drag", "up", "click"}));
    EXPECT_EQ(probe->data[1].pointerId, 2);
    EXPECT_EQ(probe->data[1].position, Vector2(700, 380));
    // The delta is counted from the previous position, (700, 380) - (650, 370), while
    // pressPosition keeps the point where the touch began.
    EXPECT_EQ(probe->data[1].delta, Vector2(50, 10));
    EXPECT_EQ(probe->data[1].pressPosition, Vector2(650, 370));
    // The mouse as a touch drives it as well; a disabled handler takes nothing.
    probe->events.clear();
    input.FeedMouseMove({640, 360});
    input.FeedMouseButton(0, true);
    Frame();
    EXPECT_EQ(probe->events, (std::vector<std::string>{"down"}));
    // Disabled in the middle of a press: the move and the release that follow must not reach it,
    // not even as an up event.
    probe->SetEnabled(false);
    input.FeedMouseMove({600, 360});
    input.FeedMouseButton(0, false);
    Frame();
    EXPECT_EQ(probe->events, (std::vector<std::string>{"down"}));
}

namespace {

// A vertical throttle as the HUD has it: track 200 high, handle inside a slide area.
struct Throttle {
    // The three components belong to objects of the World given to MakeThrottle, so they must not
    // be used after that world is gone.
    Slider* slider;
    UIRect* handle;
    UIRect* fill;
};

// Builds a slider of 0 to 100 on a track 40 wide and 200 high. Both areas are stretched over the
// whole track without margins, so the handle's centre can travel the full 200 units and one step
// of value is 2 units. The tests below rely on this when they work out positions.
Throttle MakeThrottle(World& w, Canvas* canvas, Slider::Direction direction) {
    GameObject* s = w.CreateGameObject("Verticle Slider", canvas->transform());
    s->AddComponent<Image>();
    auto* slider = s->AddComponent<Slider>();
    s->GetComponent<UIRect>()->sizeOffset = {40, 200};
    GameObject* fillArea = w.CreateGameObject("Fill Area", s->transform());
    auto* fillAreaRt = fillArea->AddComponent<UIRect>();
    fillAreaRt->anchorMin = {0, 0};
    fillAreaRt->anchorMax = {1, 1};
    fillAreaRt->sizeOffset = {0, 0};
    GameObject* fill = w.CreateGameObject("Fill", fillArea->transform());
    fill->AddComponent<Image>();
    auto* fillRt = fill->GetComponent<UIRect>();
    // With no size of its own, the fill is exactly as large as its anchors span, which is how the
    // slider can size it by value.
    fillRt->sizeOffset = {0, 0};
    GameObject* area = w.CreateGameObject("Handle Slide Area", s->transform());
    auto* areaRt = area->AddComponent<UIRect>();
    areaRt->anchorMin = {0, 0};
    areaRt->anchorMax = {1, 1};
    areaRt->sizeOffset = {0, 0};
    GameObject* handle = w.CreateGameObject("Handle", area->transform());
    handle->AddComponent<Image>();
    auto* handleRt = handle->GetComponent<UIRect>();
    handleRt->sizeOffset = {20, 20};
    // The slider moves these two rectangles itself, so the builder leaves their anchors alone.
    slider->fillRect = fillRt;
    slider->handleRect = handleRt;
    slider->direction = direction;
    slider->minValue = 0;
    slider->maxValue = 100;
    return {slider, handleRt, fillRt};
}

struct SliderCase {
    const char* what;
    bool wholeNumbers;
    float target, expected;
};

}  // namespace

TEST_F(UITest, SetSliderByDragLandsOnTheValue) {
    const SliderCase cases[] = {
        {"middle", false, 50, 50},      {"a fraction", false, 30, 30},    {"odd value", false, 41.7f, 41.7f},
        {"whole numbers round", true, 41.7f, 42}, {"clamped above", false, 150, 100}, {"clamped below", false, -5, 0},
    };
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.Get<Input>().SetScreenSize(1920, 1080);  // page units and pixels differ
        UISystem& system = UISystem::Of(w);
        auto* canvas = w.CreateGameObject("HUD")->AddComponent<Canvas>();
        Throttle t = MakeThrottle(w, canvas, Slider::Direction::BottomToTop);
        t.slider->wholeNumbers = c.wholeNumbers;
        // Starts at 10, which is none of the expected values, so every case has a change to
        // report, including the one clamped to 0. The listener is added afterwards and sees only
        // the drag.
        t.slider->SetValueWithoutNotify(10);
        std::vector<float> seen;
        t.slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
        ASSERT_TRUE(system.SetSliderByDrag("Verticle Slider", c.target));
        w.Frame(0.02f);
        // Exact equality: although the drag goes through pixels at a scale of 1.5, it has to land
        // on 41.7 itself.
        EXPECT_EQ(t.slider->value(), c.expected);
        ASSERT_FALSE(seen.empty());
        // Only the last notice is compared, since the drag may report other values on its way.
        EXPECT_EQ(seen.back(), c.expected);
        EXPECT_FALSE(t.slider->pressed());
    }
}

TEST_F(UITest, DraggingAVerticalSliderMovesValueHandleAndFill) {
    Canvas* canvas = MakeCanvas("HUD");
    Throttle t = MakeThrottle(world, canvas, Slider::Direction::BottomToTop);
    // Pressing the track (its centre; the handle rests at the bottom) jumps there.
    ui.Press("Verticle Slider");
    Frame();
    EXPECT_FLOAT_EQ(t.slider->value(), 50);
    ui.Drag("Verticle Slider", 0, 50);  // up a quarter of the track
    Frame();
    // 50 of the track's 200 pixels are a quarter of the range: 50 + 25 = 75.
    EXPECT_FLOAT_EQ(t.slider->value(), 75);
    Rect handle = ScreenRectOf(t.handle);
    // The track starts at y = 260, and 75 of 100 is 150 pixels up; the fill covers the same 150.
    EXPECT_NEAR(handle.center().y, 260 + 150, 1e-3f);
    ExpectRectNear(ScreenRectOf(t.fill), {620, 260, 40, 150});
    ui.Drag("Verticle Slider", 0, 500);
    Frame();
    EXPECT_FLOAT_EQ(t.slider->value(), 100) << "clamped at the top";
    // Offsets count from the centre of the track, where it was pressed, not from the last drag: 60
    // down from 50 is 50 - 30 = 20. Counted from the top it would be 70.
    ui.Drag("Verticle Slider", 0, -60);
    Frame();
    EXPECT_FLOAT_EQ(t.slider->value(), 20);
    ui.Release("Verticle Slider");
    Frame();
    // Grabbing the handle off-centre does not make it jump.
    Rect h = ScreenRectOf(t.handle);
    // The handle is 20 high, so 6 above its centre is still on it. Were this treated as a press on
    // the track, the value would jump to 23.
    ASSERT_TRUE(ui.TapAt(h.center() + Vector2(0, 6)));
    Frame();
    EXPECT_FLOAT_EQ(t.slider->value(), 20);
}

TEST_F(UITest, TopToBottomSliderGrowsDownwards) {
    Canvas* canvas = MakeCanvas("HUD");
    Throttle t = MakeThrottle(world, canvas, Slider::Direction::TopToBottom);
    ui.Press("Verticle Slider");
    ui.Drag("Verticle Slider", 0, -50);
    Frame();
    // The press at y = 360 moved down by 50 ends at 310, which is 150 of 200 below the top at 460,
    // hence 75.
    EXPECT_FLOAT_EQ(t.slider->value(), 75);
    EXPECT_NEAR(ScreenRectOf(t.handle).center().y, 460 - 150, 1e-3f);
}

TEST_F(UITest, NonInteractableOrDisabledSliderIgnoresDrags) {
    for (bool disable : {false, true}) {
        SCOPED_TRACE(disable ? "disabled" : "non-interactable");
        World w;
        UISystem& system = UISystem::Of(w);
        auto* canvas = w.CreateGameObject("HUD")->AddComponent<Canvas>();
        Throttle t = MakeThrottle(w, canvas, Slider::Direction::BottomToTop);
        int changes = 0;
        t.slider->onValueChanged.AddListener([&](float) { ++changes; });
        if (disable)
            t.slider->SetEnabled(false);
        else
            t.slider->interactable = false;
        // Both ways of driving the slider are tried, the ready-made drag and separate pointer
        // events, and neither may change the value or leave it pressed.
        system.SetSliderByDrag("Verticle Slider", 80);
        system.Press("Verticle Slider");
        system.Drag("Verticle Slider", 0, 50);
        w.Frame(0.02f);
        EXPECT_EQ(t.slider->value(), 0);
        EXPECT_EQ(changes, 0);
        EXPECT_FALSE(t.slider->pressed());
    }
}

TEST_F(UITest, SliderValueSetInCodeNotifiesOnlyOnChange) {
    Canvas* canvas = MakeCanvas("HUD");
    Throttle t = MakeThrottle(world, canvas, Slider::Direction::BottomToTop);
    std::vector<float> seen;
    t.slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    t.slider->SetValue(30);
    t.slider->SetValue(30);
    t.slider->SetValueWithoutNotify(60);
    t.slider->SetValue(500);
    // The second 30 changes nothing and 60 is set silently, so neither is reported. 500 is
    // reported as the clamped 100, not as the value passed in.
    EXPECT_EQ(seen, (std::vector<float>{30, 100}));
}

// Frames whose layout passes found nothing to do skip them; whatever a pass
// reads, changed after such frames, must be followed by the next frame.
TEST_F(UITest, AfterQuietFramesTheLayoutFollowsEveryChangeOfWhatItReads) {
    // Each case builds a scene of its own, so no change carries over to the next. The pointers
    // refer to components of the world held beside them.
    struct Scene {
        World w;
        Canvas* canvas;
        UIRect* panel;
        UIRect* corner;
        Throttle throttle;
    };
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        Rect corner;         // screen pixels after the change
        float handleCentreY;  // likewise
    };
    // The same panel and corner as in the nested test above: the panel's right edge is at 840 and
    // its bottom at 260.
    const Rect still{800, 260, 40, 20};
    // Two cases traced: with the panel anchored to the screen's lower-left corner, its centre is
    // at (0, 0), so the corner element lies at x = 200 - 40 = 160, y = -100. With a reference page
    // of half the size the scale is 2, so the panel spans x 240 to 1040 and the corner is 80 wide,
    // starting at 960. The handle rests at the bottom of its track, y = 260, until the scale or
    // the value changes.
    const Case cases[] = {
        {"nothing", [](Scene&) {}, still, 260},
        {"an offset written by code", [](Scene& s) { s.corner->anchorOffset = {-10, 5}; }, {790, 265, 40, 20}, 260},
        {"the parent's size", [](Scene& s) { s.panel->sizeOffset = {600, 200}; }, {900, 260, 40, 20}, 260},
        {"the parent's anchors", [](Scene& s) { s.panel->anchorMin = s.panel->anchorMax = {0, 0}; },
         {160, -100, 40, 20}, 260},
        {"the parent's Transform moved by code",
         [](Scene& s) { s.panel->transform()->SetPosition({740, 360, 0}); }, {900, 260, 40, 20}, 260},
        {"the canvas's reference page", [](Scene& s) { s.canvas->referenceResolution = {640, 360}; },
         {960, 160, 80, 40}, 160},
        {"the screen", [](Scene& s) { s.w.Get<Input>().SetScreenSize(640, 360); }, {400, 130, 20, 10}, 130},
        {"the slider's value, set without a notice",
         [](Scene& s) { s.throttle.slider->SetValueWithoutNotify(s.throttle.slider->maxValue); }, still, 460},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.canvas = s.w.CreateGameObject("Canvas")->AddComponent<Canvas>();
        s.throttle = MakeThrottle(s.w, s.canvas, Slider::Direction::BottomToTop);
        GameObject* panel = s.w.CreateGameObject("Panel", s.canvas->transform());
        s.panel = panel->AddComponent<Image>()->GetComponent<UIRect>();
        s.panel->sizeOffset = {400, 200};
        GameObject* corner = s.w.CreateGameObject("Corner", panel->transform());
        s.corner = corner->AddComponent<Image>()->GetComponent<UIRect>();
        s.corner->sizeOffset = {40, 20};
        s.corner->anchorMin = s.corner->anchorMax = s.corner->pivot = {1, 0};
        // Several frames without a change, so that the layout has settled and quiet frames have
        // gone by before the change is made.
        for (int i = 0; i < 4; ++i) s.w.Frame(0.02f);
        ExpectRectNear(s.corner->ScreenRect(), still);
        c.change(s);
        s.w.Frame(0.02f);
        // Read without calling Layout, since the frame alone has to notice the change.
        ExpectRectNear(s.corner->ScreenRect(), c.corner);
        EXPECT_NEAR(s.throttle.handle->ScreenRect().center().y, c.handleCentreY, 1e-3f);
    }
}

TEST_F(UITest, ToastShowsForTwoSecondsOfUnscaledTimeThenTheNextOne) {
    // Stops the scaled clock, so the toasts can only run out by unscaled time.
    world.clock().timeScale = 0;
    ui.ShowToast("Video not ready to display");
    ui.ShowToast("Succefully Unlocked Train");
    EXPECT_EQ(ui.toastText(), "Video not ready to display");
    // Three frames of 0.5 s make 1.5 s, so the first toast still shows; the fourth reaches 2 s and
    // brings up the second, whose own two seconds start then.
    for (int i = 0; i < 3; ++i) Frame(0.5f);
    EXPECT_EQ(ui.toastText(), "Video not ready to display");
    Frame(0.5f);
    EXPECT_EQ(ui.toastText(), "Succefully Unlocked Train");
    for (int i = 0; i < 3; ++i) Frame(0.5f);
    EXPECT_EQ(ui.toastText(), "Succefully Unlocked Train");
    Frame(0.5f);
    EXPECT_EQ(ui.toastText(), "");
    EXPECT_EQ(ui.currentToast(), nullptr);
}

TEST_F(UITest, VisibilityNeedsActiveEnabledOpaqueGraphicsOnEnabledCanvases) {
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* page = world.CreateGameObject("Page", canvas->transform());
    page->AddComponent<UIRect>();
    auto* icon = Make<Image>("Icon", page->GetComponent<UIRect>(), {0, 0}, {50, 50});
    icon->sprite = "coin";
    EXPECT_TRUE(ui.IsVisible("Icon"));
    EXPECT_TRUE(ui.IsVisible("Page")) << "a page without a graphic shows through its children";
    EXPECT_EQ(ui.GetSprite("Page"), "coin");
    icon->color.a = 0;
    EXPECT_FALSE(ui.IsVisible("Icon"));
    // The page was visible only through its icon, so it disappears along with it.
    EXPECT_FALSE(ui.IsVisible("Page"));
    icon->color.a = 1;
    canvas->SetEnabled(false);
    EXPECT_FALSE(ui.IsVisible("Icon"));
    canvas->SetEnabled(true);
    icon->SetEnabled(false);
    EXPECT_FALSE(ui.IsVisible("Icon"));
    icon->SetEnabled(true);
    page->SetActive(false);
    EXPECT_FALSE(ui.IsVisible("Icon"));
    EXPECT_EQ(ui.GetSprite("Icon"), std::nullopt);
    page->SetActive(true);
    // Everything is active and enabled again by now. The page has no graphic, so the icon is the
    // single entry.
    auto draw = ui.CollectDrawList();
    ASSERT_EQ(draw.size(), 1u);
    EXPECT_EQ(draw[0].graphic, icon);
    // The icon is 50 wide around x = 640, so its left edge is at 615.
    EXPECT_NEAR(draw[0].corners[0].x, 615, 1e-3f);
}

TEST_F(UITest, SceneFilesDeclareTheUI) {
    // Enumerations are given as numbers, which the checks below match to their names. The slider
    // refers to object 5, which appears only later in the text as its child, so a reference may
    // point forwards.
    const Json doc = Json::parse(R"({"objects": [
      {"id": 1, "name": "HUD", "components": [
        {"type": "Canvas", "fields": {"referenceResolution": [640, 360], "sortingOrder": 2}}],
       "children": [
        {"id": 2, "name": "Timer", "components": [
          {"type": "UIRect", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                               "sizeOffset": [100, 20], "anchorOffset": [5, -5]}},
          {"type": "Text", "fields": {"text": "01:30", "fontSize": 24, "alignment": 4, "color": [1, 0, 0]}}]},
        {"id": 3, "name": "Pause", "components": [
          {"type": "Image", "fields": {"sprite": "pause", "type": 3, "fillMethod": 1, "fillAmount": 0.5}},
          {"type": "Button", "fields": {"interactable": false}}]},
        {"id": 4, "name": "Verticle Slider", "components": [
          {"type": "Slider", "fields": {"minValue": 0, "maxValue": 100, "value": 40, "wholeNumbers": true,
                                        "direction": 2, "handleRect": {"ref": 5}}}],
         "children": [{"id": 5, "name": "Handle", "components": [{"type": "UIRect"}]}]}
       ]}]})");
    BuildResult built = BuildObjects(world, doc, "hud.json", "");
    ASSERT_TRUE(built.ok()) << built.error;
    // The built objects stay dormant until this call, so it has to come before the frame that lays
    // them out.
    world.ActivateDormant(built.roots);
    Frame();
    auto* canvas = world.Find("HUD")->GetComponent<Canvas>();
    EXPECT_EQ(canvas->sortingOrder, 2);
    // The screen is 1280 wide and the page 640, hence 2.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    auto* timer = world.Find("Timer")->GetComponent<Text>();
    EXPECT_EQ(timer->fontSize, 24);
    EXPECT_EQ(timer->alignment, TextAnchor::MiddleCenter);
    // The file gives three colour components; the missing alpha becomes 1.
    EXPECT_EQ(timer->color, (Color{1, 0, 0, 1}));
    // Anchor and pivot are both top-left. At scale 2 the offset (5, -5) puts that corner at (10,
    // 710), and a height of 40 brings the lower edge to 670.
    ExpectRectNear(ScreenRectOf(timer), {10, 670, 200, 40});
    auto* pause = world.Find("Pause")->GetComponent<Image>();
    EXPECT_EQ(pause->type, Image::Type::Filled);
    EXPECT_EQ(pause->fillMethod, Image::FillMethod::Vertical);
    EXPECT_FLOAT_EQ(pause->fillAmount, 0.5f);
    EXPECT_FALSE(world.Find("Pause")->GetComponent<Button>()->interactable);
    auto* slider = world.Find("Verticle Slider")->GetComponent<Slider>();
    EXPECT_EQ(slider->value(), 40);
    EXPECT_EQ(slider->direction, Slider::Direction::BottomToTop);
    EXPECT_EQ(slider->handleRect.get(), world.Find("Handle")->GetComponent<UIRect>());
    EXPECT_EQ(ui.GetText("Timer"), "01:30");
    EXPECT_EQ(ui.GetSprite("Pause"), "pause");
}
