/*
 * Builds trackside geometry in two ways. The line meshes walk a polyline segment by segment,
 * taking the sideways direction from Along and Right, and come back in the polyline's own
 * coordinates. The Create functions model an object around a local origin, place its root by
 * position and yaw, and hang further parts below that root, one object for each colour. Lettering
 * turns glyph cells into quads, and its width formula also sets the size of the name signs.
 */
#include "level/TrackSideArt.h"

#include "engine/proceduralart.h"
#include "engine/transform.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Halvorn::Track::TrackSideArt {

using engine::MeshBuilder;
using engine::Vector3;
namespace Vec3 = engine::Vec3;

namespace {

constexpr engine::Color ballast{0.47f, 0.44f, 0.40f, 1}, mastGrey{0.38f, 0.40f, 0.42f, 1},
    wireBlack{0.08f, 0.08f, 0.09f, 1}, signal{0.80f, 0.10f, 0.08f, 1}, signWhite{0.95f, 0.95f, 0.92f, 1},
    signBlue{0.10f, 0.22f, 0.52f, 1}, shelterGlass{0.55f, 0.70f, 0.78f, 0.45f}, shelterFrame{0.22f, 0.35f, 0.30f, 1};

// Horizontal unit direction of the line at point i, and its right.
Vector3 Along(const Polyline& line, size_t i) {
    // An inner point takes the direction from its previous to its next neighbour, which averages
    // the bend; the two ends use their single segment. The line must not be empty, as size() - 1
    // would wrap around.
    const Vector3 a = line[i == 0 ? 0 : i - 1], b = line[std::min(i + 1, line.size() - 1)];
    Vector3 d{b.x - a.x, 0, b.z - a.z};
    // Neighbours that coincide in plan have no direction to normalise, so +z stands in.
    return Vec3::Magnitude(d) < 1e-5f ? Vector3{0, 0, 1} : Vec3::Normalized(d);
}
// A line running towards +z has its right at +x. The result is horizontal and of unit length
// because Along's is.
Vector3 Right(const Vector3& along) { return Vec3::Cross(Vec3::up, along); }

// Each call makes one object with one mesh and one material, which is why parts of different
// colours become separate objects. The returned object serves as the parent for such parts.
engine::GameObject* Shape(engine::World& world, engine::Transform* parent, const char* name, engine::MeshPtr mesh,
                          const engine::Color& colour) {
    engine::GameObject* g = world.CreateGameObject(name, parent);
    g->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
    g->AddComponent<engine::MeshRenderer>()->SetMaterial(engine::MakeMaterial(colour));
    return g;
}

// 5 x 7 block letters, rows from the top, '#' set.
struct Glyph {
    char c;
    std::array<const char*, 7> rows;
};
// Space has no entry, so it takes the same path as an unsupported character: FindGlyph returns
// null and the place stays empty.
constexpr Glyph glyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ### "}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'J', {"  ###", "    #", "    #", "    #", "    #", "#   #", " ### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "#   #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"#   #", "#   #", "#   #", "#####", "    #", "    #", "    #"}},
    {'5', {"#####", "#    ", "#    ", "#### ", "    #", "    #", "#### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
};

// Lower case finds the capital's glyph. The cast to unsigned char is needed because std::toupper
// is undefined for negative values other than EOF, which a plain char may hold.
const Glyph* FindGlyph(char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : glyphs)
        if (g.c == u) return &g;
    return nullptr;
}

}  // namespace

engine::MeshPtr MakeBallast(const Polyline& line, float ground) {
    MeshBuilder m;
    // Its crown sits just under the ties' tops and spreads to the ground, a
    // little below it where the line runs at ground level; a raised line's
    // bed widens as it falls, at two across to one down.
    const float top = -0.02f, halfTop = 1.6f;
    // Heights here are offsets from the line point. With ground at 0, a point at height 0 gets a
    // foot at -0.45 and a half width of 1.6 + 2 * 0.43 = 2.46; a point at height 3 gets -3.1 and
    // 7.76.
    auto foot = [&](const Vector3& p) { return std::min(-0.45f, ground - 0.1f - p.y); };
    auto halfFoot = [&](const Vector3& p) { return halfTop + 2.0f * (top - foot(p)); };
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        // The sideways direction belongs to the point, not the segment, so one segment's end edge
        // is the next one's start edge and the bed stays closed in bends.
        const Vector3 r0 = Right(Along(line, i)), r1 = Right(Along(line, i + 1));
        const Vector3 a = line[i], b = line[i + 1];
        auto at = [](const Vector3& p, const Vector3& r, float across, float y) { return p + r * across + Vector3(0, y, 0); };
        m.AddQuad(at(a, r0, -halfTop, top), at(a, r0, halfTop, top), at(b, r1, halfTop, top), at(b, r1, -halfTop, top), Vec3::up);
        for (float s : {-1.0f, 1.0f})
            m.AddQuad(at(a, r0, s * halfTop, top), at(a, r0, s * halfFoot(a), foot(a)), at(b, r1, s * halfFoot(b), foot(b)),
                      at(b, r1, s * halfTop, top), r0 * s + Vec3::up);
    }
    return m.Build("Ballast");
}

// Thicker than a real contact wire: one this thin drawn without smoothing
// breaks into dashes a few metres off.
constexpr float kWireRadius = 0.035f;

engine::MeshPtr MakeWire(const Polyline& line) {
    MeshBuilder m;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        m.AddBeam(line[i] + Vector3(0, WireHeight, 0), line[i + 1] + Vector3(0, WireHeight, 0), kWireRadius);
    return m.Build("Wire");
}

// Walks the line by distance, carrying what is left of a segment over to the next, so masts keep
// their spacing whatever the point distances are. The spacing must be positive, since adding it to
// next is what ends the inner loop.
engine::MeshPtr MakeMasts(const Polyline& line, float side, float ground, const MastCheck& mayStand, float spacing) {
    MeshBuilder m;
    float travelled = spacing / 2, next = spacing / 2;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const float step = Vec3::Distance(line[i], line[i + 1]);
        while (travelled + step >= next) {
            // With a spacing of 30 and points 12 apart, the third segment starts at travelled = 39
            // while next is 45, so t is 6 / 12 = 0.5. A segment of zero length uses its start
            // point instead of dividing by zero.
            const float t = step > 0 ? (next - travelled) / step : 0;
            const Vector3 p = line[i] + (line[i + 1] - line[i]) * t;
            const Vector3 r = Right(Along(line, i)) * side;
            // Down to the ground, also beside an embankment.
            const float footY = std::min(p.y - 0.4f, ground - 0.1f);
            const Vector3 foot{p.x + r.x * 2.9f, footY, p.z + r.z * 2.9f};
            // Advanced before the check below, so a refused mast leaves a gap without shifting the
            // later ones, and the continue cannot repeat the same place forever.
            next += spacing;
            if (mayStand && !mayStand(foot)) continue;
            // The height is measured from the foot, so the top ends 0.8 above the wire however
            // deep the foot lies. At p.y = 0 and ground = 0 the foot is at -0.4 and the mast is
            // 6.8 tall.
            m.AddCylinder(foot, 0.13f, p.y + WireHeight + 0.8f - footY, 8);
            const Vector3 arm = p + r * 2.9f + Vector3(0, WireHeight + 0.6f, 0);
            // The arm runs from the mast to 0.3 past the line's centre. Below it come a slanting
            // brace and a short hanger that ends at the wire's height.
            m.AddBeam(arm, p + Vector3(0, WireHeight + 0.6f, 0) - r * 0.3f, 0.09f);
            m.AddBeam(p + r * 2.9f + Vector3(0, WireHeight - 0.2f, 0), p + Vector3(0, WireHeight + 0.55f, 0), 0.06f);
            m.AddBeam(p + Vector3(0, WireHeight, 0), p + Vector3(0, WireHeight + 0.6f, 0), 0.04f);
        }
        travelled += step;
    }
    return m.Build("Masts");
}

float LetteringWidth(const std::string& text, float height) {
    // A letter takes five cells plus one of gap, and the last gap is dropped. Two letters at
    // height 0.7 have cells of 0.1 and measure 1.2 - 0.1 = 1.1. Empty text gives minus one cell,
    // so callers need their own lower limit.
    return static_cast<float>(text.size()) * height * 6.0f / 7.0f - height / 7.0f;
}

engine::MeshPtr MakeLettering(const std::string& text, float height, bool facingBack) {
    MeshBuilder m;
    const float cell = height / 7.0f, width = LetteringWidth(text, height);
    for (size_t k = 0; k < text.size(); ++k) {
        const Glyph* g = FindGlyph(text[k]);
        if (!g) continue;
        // The start depends on the index in the text, so a skipped character still takes up its
        // six cells and the result matches LetteringWidth.
        const float x0 = -width / 2 + static_cast<float>(k) * 6 * cell;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (g->rows[static_cast<size_t>(row)][col] != '#') continue;
                const float x = x0 + static_cast<float>(col) * cell, y = height / 2 - static_cast<float>(row + 1) * cell;
                // Negating x reverses the reading direction for a viewer behind the text and also
                // turns the quads' winding, in step with the flipped normal.
                const float f = facingBack ? -1.0f : 1.0f;
                m.AddQuad({f * x, y, 0}, {f * (x + cell), y, 0}, {f * (x + cell), y + cell, 0}, {f * x, y + cell, 0},
                          {0, 0, -f});
            }
    }
    return m.Build("Lettering");
}

// The red faces are on local -z, the side a tram runs against, and the sloping struts reach back
// to +z, so yaw has to turn -z towards the line.
void CreateBufferStop(engine::World& world, engine::Transform* parent, const Vector3& position, float yaw) {
    MeshBuilder frame;
    for (float x : {-0.75f, 0.75f}) {
        frame.AddBeam({x, 0.0f, 1.2f}, {x, 1.0f, 0.0f}, 0.16f);
        frame.AddBeam({x, 0.0f, 0.0f}, {x, 1.0f, 0.0f}, 0.16f);
    }
    frame.AddBox({0, 0.95f, 0}, {2.6f, 0.45f, 0.3f});
    engine::GameObject* g = Shape(world, parent, "BufferStop", frame.Build("BufferStop"), mastGrey);
    g->transform()->SetPositionAndRotation(position, engine::Quat::Euler(0, yaw, 0));
    MeshBuilder face;
    for (float x : {-0.9f, 0.9f}) face.AddBox({x, 0.95f, -0.25f}, {0.4f, 0.4f, 0.2f});
    face.AddBox({0, 0.95f, -0.17f}, {0.6f, 0.25f, 0.05f});
    // Parented to the frame, whose transform is already placed, so the face uses the same local
    // coordinates and needs no placement of its own.
    Shape(world, g->transform(), "BufferFace", face.Build("BufferFace"), signal);
}

void CreateShelter(engine::World& world, engine::Transform* parent, const Vector3& position, float yaw,
                   float platformWidth) {
    // Local -x faces the track; the shelter's back wall stands at the platform's far edge.
    const float back = platformWidth / 2 - 0.3f, depth = 1.6f, length = ShelterLength - 0.4f, height = 2.6f;
    MeshBuilder frame;
    for (float z : {-length / 2, length / 2})
        for (float x : {back, back - depth}) frame.AddBox({x, height / 2, z}, {0.1f, height, 0.1f});
    frame.AddBox({back - depth / 2 + 0.1f, height + 0.08f, 0}, {depth + 0.5f, 0.16f, length + 0.4f});
    frame.AddBox({back - 0.35f, 0.45f, 0}, {0.45f, 0.08f, length - 1.0f});
    frame.AddBox({back - 0.35f, 0.22f, 0}, {0.3f, 0.44f, 0.2f});
    engine::GameObject* g = Shape(world, parent, "Shelter", frame.Build("Shelter"), shelterFrame);
    g->transform()->SetPositionAndRotation(position, engine::Quat::Euler(0, yaw, 0));
    MeshBuilder glass;
    glass.AddBox({back, height / 2 + 0.2f, 0}, {0.04f, height - 0.5f, length});
    // One end pane, at -z; the other end and the track side stay open.
    glass.AddBox({back - depth / 2, height / 2 + 0.2f, -length / 2}, {depth, height - 0.5f, 0.04f});
    Shape(world, g->transform(), "ShelterGlass", glass.Build("ShelterGlass"), shelterGlass);
}

namespace {
constexpr float signLetters = 0.42f;
}

// The 0.6 leaves 0.3 beside the text at each end. Eight letters need 2.82 + 0.6 = 3.42, while a
// two-letter name would need 1.26 and gets the minimum of 2.
float NameSignWidth(const std::string& name) { return std::max(2.0f, LetteringWidth(name, signLetters) + 0.6f); }

void CreateNameSign(engine::World& world, engine::Transform* parent, const Vector3& position, float yaw,
                    const std::string& name) {
    const float letters = signLetters, width = NameSignWidth(name);
    MeshBuilder posts;
    // The posts' inner edges lie 0.25 in from the board's ends and stick out behind it. The text
    // ends at least 0.3 in, so they do not cover the lettering on the back.
    for (float x : {-width / 2 + 0.2f, width / 2 - 0.2f}) posts.AddBox({x, 1.3f, 0.05f}, {0.1f, 2.6f, 0.1f});
    engine::GameObject* g = Shape(world, parent, "NameSign", posts.Build("SignPosts"), mastGrey);
    g->transform()->SetPositionAndRotation(position, engine::Quat::Euler(0, yaw, 0));
    MeshBuilder board;
    board.AddBox({0, 2.6f, 0}, {width, 0.7f, 0.06f});
    Shape(world, g->transform(), "SignBoard", board.Build("SignBoard"), signBlue);
    engine::GameObject* text = Shape(world, g->transform(), "SignText", MakeLettering(name, letters), signWhite);
    // The board's surface is at 0.03, so both texts float 0.005 off it; in the same plane the
    // letters would flicker against the board.
    text->transform()->SetLocalPosition({0, 2.6f, -0.035f});
    engine::GameObject* back = Shape(world, g->transform(), "SignTextBack", MakeLettering(name, letters, true), signWhite);
    back->transform()->SetLocalPosition({0, 2.6f, 0.035f});
}

}  // namespace Halvorn::Track::TrackSideArt
