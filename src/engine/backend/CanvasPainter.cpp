/*
 * Paints the UI by turning the world's draw list into 2D triangles and text on a graphics device,
 * in list order, with the current toast last so that it lies on top. An image's shape is first
 * built as triangles in a unit square, then stretched over the item's screen corners, so fills,
 * aspect fitting and rotated rectangles share one path. Item corners have y up and the device has
 * y down, so y is flipped against the frame height on the way. Sprites looked up by name are
 * remembered between frames, failures included.
 */
#include "engine/backend/CanvasPainter.h"

#include "engine/assetpath.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/transform.h"
#include "engine/uisystem.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace engine::backend {

namespace {

using ui::Image;

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Where a ray from `c` at `degrees` leaves the unit square.
Vector2 RayToSquareEdge(Vector2 c, float degrees) {
    // Angles run anticlockwise from +u with v up, the convention that RadialOf and the atan2 in
    // FillTriangles also follow.
    Vector2 d(std::cos(degrees * Scalar::Deg2Rad), std::sin(degrees * Scalar::Deg2Rad));
    float t = Scalar::Infinity;
    for (int axis = 0; axis < 2; ++axis) {
        // An axis the ray barely moves along must not decide the exit. From corner (0, 0) at 90
        // degrees the cosine rounds to a tiny negative number, which would give a distance of 0
        // and collapse the ray onto the corner.
        if (std::abs(d[axis]) < 1e-6f) continue;
        float edge = d[axis] > 0 ? 1.0f : 0.0f;
        float s = (edge - c[axis]) / d[axis];
        if (s >= 0) t = std::min(t, s);
    }
    if (!std::isfinite(t)) t = 0;
    // The clamp removes rounding error that would put the point just outside the square.
    return glm::clamp(c + d * t, Vector2(0), Vector2(1));
}

struct Radial {
    Vector2 center;
    float clockwiseStart;  // degrees, anticlockwise from +u
    float range;
};

// Clockwise fills start at the origin edge's anticlockwise end and turn towards
// the other end; anticlockwise ones run the same arc the other way.
Radial RadialOf(Image::FillMethod method, int origin) {
    // The remainder keeps the sign of its left operand in C++, so the second step brings negative
    // origins into 0..3 as array indices: -1 becomes 3 and 5 becomes 1.
    origin = ((origin % 4) + 4) % 4;
    switch (method) {
    case Image::FillMethod::Radial90: {
        const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // bottom-left, top-left, top-right, bottom-right
        // From bottom-left the clockwise quarter runs from 90 (straight up) down to 0 (straight
        // right); the other corners follow the same rule.
        const float starts[4] = {90, 0, -90, 180};
        return {corners[origin], starts[origin], 90};
    }
    case Image::FillMethod::Radial180: {
        const Vector2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
        const float starts[4] = {180, 90, 0, -90};
        return {edges[origin], starts[origin], 180};
    }
    default: {
        const float starts[4] = {-90, 0, 90, 180};  // from the bottom, right, top, left
        return {{0.5f, 0.5f}, starts[origin], 360};
    }
    }
}

// Appends two triangles sharing the diagonal from (u0, v0) to (u1, v1), six points in all.
void AddRect(std::vector<Vector2>& out, float u0, float v0, float u1, float v1) {
    out.insert(out.end(), {{u0, v0}, {u0, v1}, {u1, v1}, {u0, v0}, {u1, v1}, {u1, v0}});
}

float Wrap360(float a) {
    // fmod keeps the sign of its first argument, so -90 stays negative here and becomes 270 on the
    // next line.
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

}  // namespace

// Returns a triangle list, three points each, in a unit square with v up. Images that are not
// filled give the whole square; a fill amount of zero or less gives an empty list.
std::vector<Vector2> FillTriangles(const Image& image) {
    std::vector<Vector2> out;
    if (image.type != Image::Type::Filled) {
        AddRect(out, 0, 0, 1, 1);
        return out;
    }
    float amount = Scalar::Clamp01(image.fillAmount);
    if (amount <= 0) return out;
    switch (image.fillMethod) {
    case Image::FillMethod::Horizontal:
        // Origin 1 fills from the right, so an amount of 0.25 covers u from 0.75 to 1; every other
        // origin value fills from the left.
        if (image.fillOrigin == 1) AddRect(out, 1 - amount, 0, 1, 1);
        else AddRect(out, 0, 0, amount, 1);
        return out;
    case Image::FillMethod::Vertical:
        if (image.fillOrigin == 1) AddRect(out, 0, 1 - amount, 1, 1);
        else AddRect(out, 0, 0, 1, amount);
        return out;
    default:
        break;
    }
    Radial r = RadialOf(image.fillMethod, image.fillOrigin);
    float sweep = amount * r.range;
    float sign = image.fillClockwise ? -1.0f : 1.0f;
    // An anticlockwise fill begins at the clockwise arc's far end: for Radial90 at bottom-left
    // that is 90 - 90 = 0, turning up towards 90.
    float start = image.fillClockwise ? r.clockwiseStart : r.clockwiseStart - r.range;
    // The outline runs straight between corners, so the arc is cut at every
    // corner it passes and nowhere else.
    std::vector<float> along = {0, sweep};
    const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const Vector2& corner : corners) {
        Vector2 d = corner - r.center;
        // A Radial90 centre is itself a corner and has no direction from the centre.
        if (glm::length(d) < 1e-6f) continue;
        float angle = std::atan2(d.y, d.x) * Scalar::Rad2Deg;
        // Degrees travelled from the start in the fill's own direction. A clockwise half of a full
        // circle from the bottom has start -90 and sweep 180: the corners lie at 45 (bottom-left),
        // 135 (top-left), 225 and 315, so the cuts become 0, 45, 135, 180 and give three
        // triangles.
        float offset = Wrap360(sign * (angle - start));
        // The margins skip corners that coincide with either end of the arc, which would add
        // triangles of no area.
        if (offset > 1e-4f && offset < sweep - 1e-4f) along.push_back(offset);
    }
    std::sort(along.begin(), along.end());
    for (std::size_t i = 0; i + 1 < along.size(); ++i) {
        Vector2 a = RayToSquareEdge(r.center, start + sign * along[i]);
        Vector2 b = RayToSquareEdge(r.center, start + sign * along[i + 1]);
        // The winding follows the fill direction, so anticlockwise fills come out wound opposite
        // to AddRect's triangles.
        out.insert(out.end(), {r.center, a, b});
    }
    return out;
}

void CanvasPainter::Draw(World& world, GraphicsDevice& device) {
    auto* ui = world.FindService<ui::UISystem>();
    if (!ui) return;
    for (const ui::UISystem::DrawItem& item : ui->CollectDrawList()) {
        Color color = item.graphic->color;
        // The control whose look this graphic shows: on the same object, or the
        // slider whose handle it is.
        const ui::Selectable* control = item.graphic->GetComponent<ui::Selectable>();
        // The search starts at the parent because the object itself was checked above. It passes
        // over sliders whose handle is another object, so a slider's other child graphics do not
        // take its tint this way.
        for (Transform* t = item.graphic->transform()->parent(); !control && t; t = t->parent())
            if (auto* slider = t->GetComponent<ui::Slider>())
                if (slider->handleRect && slider->handleRect->gameObject() == item.graphic->gameObject())
                    control = slider;
        // Disabled wins over pressed, so the two tints are never combined.
        if (control && !control->IsInteractable()) color = Multiply(color, kDisabledTint);
        else if (control && control->pressed()) color = Multiply(color, kPressedTint);

        if (auto* image = dynamic_cast<const ui::Image*>(item.graphic))
            DrawImage(world, device, *image, item.corners, color);
        else if (auto* text = dynamic_cast<const ui::Text*>(item.graphic))
            DrawText(device, *text, item.corners, color);
    }
    DrawToast(world, device);
}

TexturePtr CanvasPainter::Sprite(World& world, const std::string& name) {
    // A name that failed once is not tried again while it stays in missing_, which keeps the
    // warning and the file access from recurring each frame.
    if (name.empty() || missing_.count(name)) return nullptr;
    if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
    std::string root = world.scenes().assetRoot().empty() ? DefaultAssetRoot() : world.scenes().assetRoot();
    std::string error;
    auto path = ResolveAssetPath(root, "sprites/" + name + ".png", &error);
    TexturePtr texture = path ? Texture::Load(*path, &error) : nullptr;
    if (!texture) {
        Log::Warning("ui: sprite '{}' is drawn as plain colour ({})", name, error);
        missing_.insert(name);
        return nullptr;
    }
    // Clamping keeps filtering at the borders from blending in the opposite edge of the sprite.
    texture->wrap = TextureWrap::Clamp;
    sprites_[name] = texture;
    return texture;
}

void CanvasPainter::DrawImage(World& world, GraphicsDevice& device, const Image& image,
                              const std::array<Vector3, 4>& corners, const Color& color) {
    // A texture set directly takes precedence over the sprite name. If neither gives one, the
    // triangles are drawn in plain colour.
    TexturePtr texture = image.texture ? image.texture : Sprite(world, image.sprite);
    float h = static_cast<float>(device.frameHeight());
    // Corners: bottom-left, top-left, top-right, bottom-right, in screen pixels with y up.
    Vector2 origin(corners[0]), uAxis = Vector2(corners[3]) - origin, vAxis = Vector2(corners[1]) - origin;
    if (image.preserveAspect && texture && texture->height() > 0 && glm::length(uAxis) > 0 &&
        glm::length(vAxis) > 0) {
        float want = static_cast<float>(texture->width()) / static_cast<float>(texture->height());
        float have = glm::length(uAxis) / glm::length(vAxis);
        // Shrinks the longer side and centres the result. A square texture in a 200 by 100
        // rectangle has want 1 and have 2, so k is 0.5: the origin moves 50 pixels along u and the
        // width becomes 100.
        if (have > want) {
            float k = want / have;
            origin += uAxis * (1 - k) * 0.5f;
            uAxis *= k;
        } else {
            float k = have / want;
            origin += vAxis * (1 - k) * 0.5f;
            vAxis *= k;
        }
    }
    scratch_.clear();
    // The fill is applied after the aspect fit, so its amount is a fraction of the fitted
    // rectangle.
    for (const Vector2& p : FillTriangles(image)) {
        Vector2 screen = origin + uAxis * p.x + vAxis * p.y;
        // The v coordinate is flipped along with y, so the image's top edge samples at v 0.
        scratch_.push_back({screen.x, h - screen.y, p.x, 1.0f - p.y, color});
    }
    device.DrawTriangles2D(scratch_, texture);
}

void CanvasPainter::DrawText(GraphicsDevice& device, const ui::Text& text, const std::array<Vector3, 4>& corners,
                             const Color& color) {
    if (text.text.empty()) return;
    float h = static_cast<float>(device.frameHeight());
    // Text uses the upright box around the corners, so a rotated rectangle moves its text without
    // turning it.
    float left = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    float right = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    float top = h - std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    float bottom = h - std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    ui::Canvas* canvas = text.canvas();
    float scale = canvas ? canvas->scaleFactor() : 1.0f;
    int size = std::max(1, static_cast<int>(std::lround(static_cast<float>(text.fontSize) * scale)));

    std::vector<std::string> lines;
    std::istringstream in(text.text);
    // Blank lines inside the text are kept, but a final newline adds no extra line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Measuring a fixed string with a tall letter and a descender gives every line the same
    // height, blank ones included.
    float lineHeight = device.MeasureText("Ag", size).y;
    float block = lineHeight * static_cast<float>(lines.size());

    int anchor = static_cast<int>(text.alignment);
    // Alignment values count row by row from top-left, three to a row: 5 gives column 2 and row 1,
    // the right side at middle height.
    int column = anchor % 3, row = anchor / 3;
    float y = row == 0 ? top : row == 1 ? (top + bottom - block) * 0.5f : bottom - block;
    // This is the point the text is aligned to, so it must agree with the align value chosen
    // below.
    float x = column == 0 ? left : column == 1 ? (left + right) * 0.5f : right;
    TextAlign align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
    for (const std::string& line : lines) {
        device.DrawText(line, size, x, y, color, align);
        y += lineHeight;
    }
}

void CanvasPainter::DrawToast(World& world, GraphicsDevice& device) {
    auto* ui = world.FindService<ui::UISystem>();
    const ui::Toast* toast = ui ? ui->currentToast() : nullptr;
    if (!toast) return;
    float w = static_cast<float>(device.frameWidth()), h = static_cast<float>(device.frameHeight());
    // Fades out over its last quarter second.
    double left = toast->shownAt + ui::UISystem::kToastSeconds - world.clock().unscaledTime;
    // Alpha stays at 1 until 0.25 seconds remain; with 0.1 seconds left it is 0.4.
    float alpha = static_cast<float>(std::clamp(left / 0.25, 0.0, 1.0));
    int size = std::max(12, static_cast<int>(h / 28));
    Vector2 extent = device.MeasureText(toast->text, size);
    float pad = static_cast<float>(size) * 0.6f;
    float x0 = (w - extent.x) * 0.5f - pad, x1 = (w + extent.x) * 0.5f + pad;
    // The toast's bottom edge is fixed at 88 percent of the frame height and the box grows upwards
    // with its text. These coordinates already have y down, so no flip is needed.
    float y1 = h * 0.88f, y0 = y1 - extent.y - 2 * pad;
    Color shade{0.08f, 0.08f, 0.08f, 0.8f * alpha};
    device.DrawTriangles2D({{x0, y0, 0, 0, shade}, {x1, y0, 0, 0, shade}, {x1, y1, 0, 0, shade},
                            {x0, y0, 0, 0, shade}, {x1, y1, 0, 0, shade}, {x0, y1, 0, 0, shade}},
                           nullptr);
    device.DrawText(toast->text, size, w * 0.5f, y0 + pad, Color{1, 1, 1, alpha}, TextAlign::Center);
}

}  // namespace engine::backend
