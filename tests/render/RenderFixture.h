#pragma once
// An offscreen window at a small size, a world attached to it, and ways to
// read what was drawn. Tests skip with a message when no OpenGL 3.3 context
// can be had at all.

#include "engine/backend/WindowedRunner.h"
#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <functional>

namespace rendertest {

struct Pixel {
    int r, g, b;
};

class RenderFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 160, kHeight = 120;

    void SetUp() override {
        engine::backend::WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.offscreen = true;
        std::string error;
        if (!runner.Open(options, &error)) GTEST_SKIP() << "no offscreen OpenGL 3.3 context: " << error;
        world = std::make_unique<engine::World>();
        renderer = &runner.Attach(*world);
    }

    void TearDown() override {
        world.reset();
        runner.Close();
    }

    // A camera at the origin looking along +z over a black background.
    engine::Camera* AddCamera() {
        engine::GameObject* g = world->CreateGameObject("Main Camera");
        g->tag = "MainCamera";
        auto* camera = g->AddComponent<engine::Camera>();
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = engine::Color::Black();
        return camera;
    }

    engine::GameObject* AddMesh(const std::string& name, engine::MeshPtr mesh, const engine::Color& color,
                                const engine::Vector3& position) {
        engine::GameObject* g = world->CreateGameObject(name);
        g->transform()->SetPosition(position);
        g->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
        auto material = std::make_shared<engine::Material>();
        material->color = color;
        material->transparent = color.a < 1.0f;
        g->AddComponent<engine::MeshRenderer>()->SetMaterial(material);
        return g;
    }

    // Draws one frame and reads it back.
    engine::Image Draw() {
        world->Frame(1.0f / 60.0f);
        engine::Image frame;
        std::string error;
        EXPECT_TRUE(runner.ReadFrame(frame, &error)) << error;
        return frame;
    }

    static Pixel At(const engine::Image& image, int x, int y) {
        const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    // Pixels in [x0, x1) x [y0, y1) (rows from the top) that satisfy `match`.
    static int Count(const engine::Image& image, int x0, int y0, int x1, int y1,
                     const std::function<bool(Pixel)>& match) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (match(At(image, x, y))) ++n;
        return n;
    }

    static bool Reddish(Pixel p) { return p.r > 60 && p.r > 3 * p.g && p.r > 3 * p.b; }

    engine::backend::WindowedRunner runner;
    std::unique_ptr<engine::World> world;
    engine::Renderer* renderer = nullptr;
};

}  // namespace rendertest
