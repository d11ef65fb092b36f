#pragma once
// Draws the UI: every graphic UISystem lists, back to front (images with their
// fill and alpha, texts, the pressed and disabled tints of buttons and
// sliders), then the toast that is up. Sprites are read from
// <assets>/sprites/<name>.png on first use.

#include "engine/backend/GraphicsDevice.h"
#include "engine/ui.h"
#include "engine/world.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine::backend {

// The filled part of an image as triangles in the unit square (u right, v up):
// the whole square unless the image is Filled.
std::vector<Vector2> FillTriangles(const ui::Image& image);

class CanvasPainter {
public:
    static constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1.0f};
    static constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    void Draw(World& world, GraphicsDevice& device);

private:
    void DrawImage(World& world, GraphicsDevice& device, const ui::Image& image, const std::array<Vector3, 4>& corners,
                   const Color& color);
    void DrawText(GraphicsDevice& device, const ui::Text& text, const std::array<Vector3, 4>& corners,
                  const Color& color);
    void DrawToast(World& world, GraphicsDevice& device);
    TexturePtr Sprite(World& world, const std::string& name);

    std::map<std::string, TexturePtr> sprites_;
    std::set<std::string> missing_;
    std::vector<Vertex2D> scratch_;
};

}  // namespace engine::backend
