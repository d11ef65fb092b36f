/*
 * Draws canvases through the real renderer and checks the pixels, then feeds SDL events through
 * the runner and checks what input and buttons make of them. Canvas positions have y running up
 * from the bottom, while pixels and SDL mouse positions run down from the top, so expected values
 * are often flipped. Graphics are built with AddCanvas and AddGraphic. For input the order is
 * fixed: push the events, pump them into the world, then run a frame so that the world acts on
 * them.
 */
#include "render/RenderFixture.h"

#include "engine/backend/CanvasPainter.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/uisystem.h"

#include <SDL2/SDL.h>

#include <filesystem>

using namespace engine;
using rendertest::Pixel;

namespace {

class UiRender : public rendertest::RenderFixture {
protected:
    // With the default reference resolution one canvas unit is one pixel, so sizes in the tests
    // can be read as pixels.
    ui::Canvas* AddCanvas(Vector2 reference = {kWidth, kHeight}) {
        GameObject* g = world->CreateGameObject("Canvas");
        auto* canvas = g->AddComponent<ui::Canvas>();
        canvas->referenceResolution = reference;
        return canvas;
    }

    // Using one point for both anchors and the pivot pins the rectangle by that same point of
    // itself: {1, 1} puts its top right corner in the canvas's top right corner, and {0.5, 0.5}
    // centres it. As the anchors coincide, sizeOffset is the whole size.
    template <class G>
    G* AddGraphic(const char* name, ui::Canvas* canvas, Vector2 anchor, Vector2 size, const Color& color) {
        GameObject* g = world->CreateGameObject(name, canvas->transform());
        auto* rect = g->AddComponent<ui::UIRect>();
        rect->anchorMin = rect->anchorMax = rect->pivot = anchor;
        rect->sizeOffset = size;
        G* graphic = g->AddComponent<G>();
        graphic->color = color;
        return graphic;
    }

    // Rows from the top, as the picture is stored.
    static bool Green(Pixel p) { return p.g > 150 && p.r < 60 && p.b < 60; }
    // The sum can reach 765, so this asks for an average above 100 per channel. Faint edge pixels
    // of white text are not counted.
    static bool Bright(Pixel p) { return p.r + p.g + p.b > 300; }
};

TEST_F(UiRender, ImageAtTheTopRightAnchorIsDrawnThereScaledFromTheReferenceResolution) {
    struct Case {
        const char* name;
        Vector2 reference;
        int width, height;  // expected pixels
    } cases[] = {{"reference = screen", {kWidth, kHeight}, 40, 30},
                 {"reference twice the screen", {2 * kWidth, 2 * kHeight}, 20, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Canvas* canvas = AddCanvas(c.reference);
        AddGraphic<ui::Image>("Box", canvas, {1, 1}, {40, 30}, {0, 1, 0, 1});
        Image frame = Draw();
        // A reference twice the screen halves everything, so 40 x 30 units become 20 x 15 pixels.
        int inside = Count(frame, kWidth - c.width, 0, kWidth, c.height, Green);
        EXPECT_EQ(inside, c.width * c.height);
        // The first check says the corner is completely filled; this one says no green lies
        // outside it.
        EXPECT_EQ(Count(frame, 0, 0, kWidth, kHeight, Green), inside);
        // The next case makes its own canvas, and the larger image of this one would spoil its
        // count.
        world->DestroyImmediate(canvas->gameObject());
    }
}

TEST_F(UiRender, FillAmountCutsTheImageFromItsOrigin) {
    using FM = ui::Image::FillMethod;
    // Quadrants of a 100 x 100 image in the middle of the screen: top-left, top-right, bottom-left, bottom-right.
    struct Case {
        const char* name;
        FM method;
        // The meaning of an origin depends on the method: 0 is the left for Horizontal but the
        // bottom for Vertical, and 2 is the top for Radial360.
        int origin;
        bool clockwise;
        float amount;
        bool tl, tr, bl, br;
    } cases[] = {
        {"horizontal half from the left", FM::Horizontal, 0, true, 0.5f, true, false, true, false},
        {"horizontal half from the right", FM::Horizontal, 1, true, 0.5f, false, true, false, true},
        {"vertical half from the bottom", FM::Vertical, 0, true, 0.5f, false, false, true, true},
        {"radial quarter clockwise from the top", FM::Radial360, 2, true, 0.25f, false, true, false, false},
        {"radial three quarters anticlockwise from the top", FM::Radial360, 2, false, 0.75f, true, false, true, true},
        {"radial 180 from the bottom, half, clockwise", FM::Radial180, 0, true, 0.5f, true, false, true, false},
        {"radial 90 from the bottom left, all", FM::Radial90, 0, true, 1.0f, true, true, true, true},
        {"nothing", FM::Radial360, 0, true, 0.0f, false, false, false, false},
    };
    ui::Canvas* canvas = AddCanvas();
    auto* image = AddGraphic<ui::Image>("Gauge", canvas, {0.5f, 0.5f}, {100, 100}, {0, 1, 0, 1});
    image->type = ui::Image::Type::Filled;
    const int cx = kWidth / 2, cy = kHeight / 2;
    // A quarter clockwise from the top sweeps from 12 to 3 o'clock and fills only the top right.
    // Three quarters anticlockwise from the top leaves out just that quadrant. The 180 degree fill
    // turns about the middle of the bottom edge, so half of it covers the left side.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->fillAmount = c.amount;
        Image frame = Draw();
        // Each quadrant is 50 x 50, so a probe 25 pixels from both centre lines sits in its
        // middle, far from the straight cuts.
        EXPECT_EQ(Green(At(frame, cx - 25, cy - 25)), c.tl);
        EXPECT_EQ(Green(At(frame, cx + 25, cy - 25)), c.tr);
        EXPECT_EQ(Green(At(frame, cx - 25, cy + 25)), c.bl);
        EXPECT_EQ(Green(At(frame, cx + 25, cy + 25)), c.br);
    }
}

TEST_F(UiRender, AlphaBlendsOverTheSceneAndLaterGraphicsDrawOnTop) {
    ui::Canvas* canvas = AddCanvas();
    AddGraphic<ui::Image>("Back", canvas, {0.5f, 0.5f}, {60, 60}, {1, 0, 0, 1});
    AddGraphic<ui::Image>("Veil", canvas, {0.5f, 0.5f}, {30, 30}, {0, 1, 0, 0.5f});
    Image frame = Draw();
    Pixel centre = At(frame, kWidth / 2, kHeight / 2);
    // Half green over full red gives 255 * 0.5 = 127.5 in both channels.
    EXPECT_NEAR(centre.r, 128, 3);
    EXPECT_NEAR(centre.g, 128, 3);
    // The veil reaches 15 pixels from the centre and the back image 30, so 25 pixels out only the
    // back is seen.
    Pixel edge = At(frame, kWidth / 2 + 25, kHeight / 2);
    EXPECT_EQ(edge.r, 255);
    EXPECT_EQ(edge.g, 0);
}

TEST_F(UiRender, ButtonsShowPressedAndDisabledTints) {
    ui::Canvas* canvas = AddCanvas();
    auto* image = AddGraphic<ui::Image>("Go", canvas, {0.5f, 0.5f}, {60, 40}, {1, 1, 1, 1});
    auto* button = image->gameObject()->AddComponent<ui::Button>();
    auto& uis = ui::UISystem::Of(*world);
    Pixel idle = At(Draw(), kWidth / 2, kHeight / 2);
    // Presses the button by its object's name, without going through SDL events.
    ASSERT_TRUE(uis.Press("Go"));
    Pixel pressed = At(Draw(), kWidth / 2, kHeight / 2);
    ASSERT_TRUE(uis.Release("Go"));
    Pixel released = At(Draw(), kWidth / 2, kHeight / 2);
    button->interactable = false;
    Pixel disabled = At(Draw(), kWidth / 2, kHeight / 2);
    EXPECT_EQ(idle.g, 255);
    // The pressed tint darkens white to about 0.78, and 0.78 * 255 = 198.9.
    EXPECT_NEAR(pressed.g, 199, 2);
    EXPECT_EQ(released.g, 255);
    EXPECT_NEAR(disabled.g, 100, 3);  // 0.78 at half alpha over black
}

TEST_F(UiRender, TextIsDrawnInsideItsRectangleOnTheAlignedSide) {
    if (!renderer->device().hasFont()) GTEST_SKIP() << "no DejaVu Sans font installed";
    ui::Canvas* canvas = AddCanvas();
    auto* text = AddGraphic<ui::Text>("Label", canvas, {0.5f, 0.5f}, {140, 40}, {1, 1, 1, 1});
    text->text = "Hi";
    text->fontSize = 20;
    // The edges of the centred 140 x 40 rectangle in a 160 x 120 frame: (160 - 140) / 2 = 10 and
    // (120 - 40) / 2 = 40.
    const int x0 = 10, x1 = 150, y0 = 40, y1 = 80;
    struct Case {
        ui::TextAnchor anchor;
        bool left;
    } cases[] = {{ui::TextAnchor::MiddleLeft, true}, {ui::TextAnchor::MiddleRight, false}};
    for (const Case& c : cases) {
        text->alignment = c.anchor;
        Image frame = Draw();
        int inside = Count(frame, x0, y0, x1, y1, Bright);
        EXPECT_GT(inside, 20);
        EXPECT_EQ(Count(frame, 0, 0, kWidth, kHeight, Bright), inside);
        int leftHalf = Count(frame, x0, y0, kWidth / 2, y1, Bright);
        // The short text fits in one half, so on the left all bright pixels are in the left half
        // and on the right none are. The check for more than 20 pixels keeps an empty frame from
        // meeting both.
        EXPECT_EQ(leftHalf == inside, c.left);
        EXPECT_EQ(leftHalf == 0, !c.left);
    }
}

TEST_F(UiRender, ToastShowsNearTheBottomUntilItExpires) {
    if (!renderer->device().hasFont()) GTEST_SKIP() << "no DejaVu Sans font installed";
    AddCanvas();
    auto& uis = ui::UISystem::Of(*world);
    uis.ShowToast("Saved");
    Image shown = Draw();
    EXPECT_GT(Count(shown, 0, kHeight / 2, kWidth, kHeight, Bright), 10);
    EXPECT_EQ(Count(shown, 0, 0, kWidth, kHeight / 2, Bright), 0);
    // Time is passed to the world by hand, so the toast expires without any real waiting.
    for (int i = 0; i < 150; ++i) world->Frame(1.0f / 60.0f);  // 2.5 s
    EXPECT_EQ(Count(Draw(), 0, 0, kWidth, kHeight, Bright), 0);
}

TEST_F(UiRender, SpritesComeFromTheAssetsAndAMissingOneIsPlainColour) {
    std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "render_sprites";
    std::filesystem::create_directories(root / "sprites");
    engine::Image picture{2, 2, {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}};  // red over blue
    std::string error;
    ASSERT_TRUE(WritePng(picture, (root / "sprites" / "flag.png").string(), &error)) << error;
    world->scenes().SetAssetRoot(root.string());
    ui::Canvas* canvas = AddCanvas();
    auto* flag = AddGraphic<ui::Image>("Flag", canvas, {0.25f, 0.5f}, {40, 40}, {1, 1, 1, 1});
    // The name is given without the sprites folder and without the extension.
    flag->sprite = "flag";
    auto* missing = AddGraphic<ui::Image>("Missing", canvas, {0.75f, 0.5f}, {40, 40}, {0, 1, 0, 1});
    missing->sprite = "no such sprite";
    // Set up before Draw, since the missing sprite is reported while drawing.
    ScopedLogCapture log;
    Image frame = Draw();
    // The pivot equals the anchor, so in a frame 160 wide the flag spans x = 30 to 70 and column
    // 40 is inside it. Going 15 rows up and down stays within its 40 rows, yet away from the
    // middle, where stretching the 2 x 2 picture may mix red and blue.
    Pixel top = At(frame, kWidth / 4, kHeight / 2 - 15), bottom = At(frame, kWidth / 4, kHeight / 2 + 15);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 50);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 50);
    EXPECT_TRUE(Green(At(frame, 3 * kWidth / 4, kHeight / 2)));
    EXPECT_TRUE(log->Contains("sprite 'no such sprite'"));
}

// SDL copies the event into its queue, so callers may change and push the same variable again. A
// failed assertion leaves only this function, and the calling test goes on.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

TEST_F(UiRender, SdlEventsReachInputAndAClickReachesAButton) {
    ui::Canvas* canvas = AddCanvas();
    auto* image = AddGraphic<ui::Image>("Go", canvas, {0, 1}, {40, 40}, {1, 1, 1, 1});
    int clicks = 0;
    image->gameObject()->AddComponent<ui::Button>()->onClick.AddListener([&] { ++clicks; });
    Input& input = world->Get<Input>();
    Uint32 windowId = SDL_GetWindowID(runner.window().handle());

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = windowId;
    e.key.keysym.sym = SDLK_ESCAPE;
    Push(e);
    e.key.keysym.sym = SDLK_LEFT;
    Push(e);
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = windowId;
    m.motion.x = 10;
    m.motion.y = 20;  // from the top
    Push(m);
    ASSERT_TRUE(runner.PumpEvents(*world));
    world->Frame(1.0f / 60.0f);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(input.GetKey(KeyCode::LeftArrow));
    // SDL gives 20 from the top, and the input counts from the bottom.
    EXPECT_EQ(input.mousePosition(), Vector2(10, kHeight - 20));

    // A finger three quarters in from the left, a quarter down from the top, clear of the button.
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 7;
    // Finger positions are fractions of the window from 0 to 1, not pixels, so 0.25 from the top
    // becomes 0.75 of the height.
    f.tfinger.x = 0.75f;
    f.tfinger.y = 0.25f;
    Push(f);
    ASSERT_TRUE(runner.PumpEvents(*world));
    world->Frame(1.0f / 60.0f);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).position, Vector2(kWidth * 0.75f, kHeight * 0.75f));
    f.type = SDL_FINGERUP;
    // Stays in the queue until the next pump, which takes it together with the mouse press.
    Push(f);

    // A click in the top-left corner, where the button is.
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.windowID = windowId;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.x = 15;
    b.button.y = 15;
    Push(b);
    ASSERT_TRUE(runner.PumpEvents(*world));
    world->Frame(1.0f / 60.0f);
    // The release reuses the press position, so both land on the same button. It is pumped after a
    // frame has run, so the world sees the button held before it sees it let go.
    b.type = SDL_MOUSEBUTTONUP;
    Push(b);
    ASSERT_TRUE(runner.PumpEvents(*world));
    world->Frame(1.0f / 60.0f);
    world->Frame(1.0f / 60.0f);
    // Checked after one more frame without new events, so a click counted twice would show.
    EXPECT_EQ(clicks, 1);

    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.windowID = windowId;
    w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(w);
    ASSERT_TRUE(runner.PumpEvents(*world));
    // Losing the focus pauses the runner but does not end it; only the quit event below makes
    // PumpEvents return false.
    EXPECT_TRUE(runner.paused());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_FALSE(runner.PumpEvents(*world));
}

}  // namespace
