/*
 * Plays the entrance animation of a page and samples it at chosen moments. Activating the page
 * moves its listed objects away from their places, blocks taps on the listed images and starts the
 * tweens; stepping the world by fixed frames then brings everything back. The checks therefore
 * depend on the running total of frames, and adding or removing a step shifts all later ones.
 */
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "tram/Trackstweener.h"

#include <gtest/gtest.h>

using namespace Halvorn::Track;
using engine::Vector3;

TEST(Trackstweener, EntranceStartsOffsetAndTapsWaitForIt) {
    engine::World world;
    auto* page = world.CreateGameObject("Page");
    // The page stays inactive until its children are placed and the lists are filled, because
    // activation is what reads them and starts the entrance.
    page->SetActive(false);
    auto make = [&](const char* name, Vector3 at) {
        auto* g = world.CreateGameObject(name, page->transform());
        g->transform()->SetPosition(at);
        return g;
    };
    auto* top = make("Top", {100, 200, 0});
    auto* left = make("Left", {300, 50, 0});
    auto* right = make("Right", {-40, 10, 0});
    auto* grow = make("Grow", {0, 0, 0});
    auto* image = make("Img", {0, 0, 0})->AddComponent<engine::ui::Image>();
    auto* t = page->AddComponent<Trackstweener>();
    t->movefrom_obj = {top};
    t->fromLeft_obj = {nullptr, left};  // the absent first element still takes its delay
    t->fromRight_obj = {right};
    t->scalefrom_obj = {grow};
    t->Test = {image};

    page->SetActive(true);
    EXPECT_FALSE(image->raycastTarget);
    EXPECT_FLOAT_EQ(top->transform()->position().y, 200 + 700);
    // Objects entering from the left start 700 + 1500 = 2200 away, so this one goes from 300 to
    // -1900.
    EXPECT_FLOAT_EQ(left->transform()->position().x, 300 - 700 - 1500);
    EXPECT_FLOAT_EQ(right->transform()->position().x, -40 + 2500);
    EXPECT_FLOAT_EQ(grow->transform()->localScale().x, 0);
    for (int i = 0; i < 9; ++i) world.Frame(1.0f / 60.0f);  // 0.15 s
    EXPECT_LT(top->transform()->position().y, 200 + 700) << "no delay: under way";
    EXPECT_FLOAT_EQ(left->transform()->position().x, 300 - 700 - 1500) << "second of its group: held for 0.2 s";
    for (int i = 0; i < 24; ++i) world.Frame(1.0f / 60.0f);  // 0.55 s
    EXPECT_FALSE(image->raycastTarget);
    // This makes 9 + 24 + 4 = 37 frames, about 0.617 s, just past the 0.6 s limit; the check
    // before it, at 33 frames, was just short of it.
    for (int i = 0; i < 4; ++i) world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(image->raycastTarget) << "taps come back 0.6 s after the page opened";
    // At 127 frames, a little over 2.1 s, the delayed tweens have ended too.
    for (int i = 0; i < 90; ++i) world.Frame(1.0f / 60.0f);
    EXPECT_NEAR(top->transform()->position().y, 200, 1e-3);
    EXPECT_NEAR(left->transform()->position().x, 300, 1e-3);
    EXPECT_NEAR(right->transform()->position().x, -40, 1e-3);
    EXPECT_NEAR(grow->transform()->localScale().x, 1, 1e-3);

    // Every activation plays it again.
    page->SetActive(false);
    // The objects are back in place by now, so the offset starts from -40 again and gives 2460;
    // offsets must not add up from one activation to the next.
    page->SetActive(true);
    EXPECT_FLOAT_EQ(right->transform()->position().x, -40 + 2500);
}
