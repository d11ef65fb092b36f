/*
 * Builds a tram car's visible body from boxes, beams and discs when the object wakes. BuildParts
 * collects the geometry in one mesh builder per part name, choosing among three body shapes, and
 * Awake turns each finished mesh into a child object coloured by that same name. The wheels are
 * separate objects handed in by reference: Awake gives them a shared disc mesh and a spoke. The
 * small helpers at the top append to the builder they are given, so several details can share one
 * mesh and one material.
 */
#include "tram/TramLook.h"

#include "engine/meshbuilder.h"
#include "engine/proceduralart.h"
#include "engine/serialize.h"
#include "engine/transform.h"

#include <map>

namespace Halvorn::Track {

using engine::MeshBuilder;
using engine::Vector3;

namespace {

constexpr engine::Color glass{0.10f, 0.14f, 0.19f, 1}, roofGrey{0.46f, 0.47f, 0.49f, 1},
    roofDark{0.26f, 0.22f, 0.20f, 1}, lamp{1.0f, 0.96f, 0.78f, 1}, tail{0.85f, 0.08f, 0.06f, 1},
    iron{0.15f, 0.15f, 0.16f, 1}, steel{0.62f, 0.63f, 0.66f, 1};

// A closed disc (both faces and the rim) about the x axis, centred on `c`.
void AddDisc(MeshBuilder& m, const Vector3& c, float radius, float width, int segments) {
    const float hw = width / 2;
    // Each step adds one rim quad and a wedge on either face. With 12 segments a step is 30
    // degrees, starting at +z and turning towards +y. The rim normal points midway between the two
    // corners, so each facet is shaded flat.
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * engine::Scalar::PI * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2 * engine::Scalar::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vector3 r0{0, std::sin(a0) * radius, std::cos(a0) * radius};
        const Vector3 r1{0, std::sin(a1) * radius, std::cos(a1) * radius};
        const Vector3 l{-hw, 0, 0}, r{hw, 0, 0};
        m.AddQuad(c + l + r0, c + r + r0, c + r + r1, c + l + r1, engine::Vec3::Normalized(r0 + r1));
        m.AddTriangle(c + r, c + r + r0, c + r + r1, engine::Vec3::right);
        m.AddTriangle(c + l, c + l + r0, c + l + r1, -engine::Vec3::right);
    }
}

// Boxes on both sides of the body, a hair proud of the shell.
void AddSidePanel(MeshBuilder& m, float halfWidth, float y0, float y1, float z0, float z1, float proud = 0.02f) {
    // The box's inner face lies on the shell and its outer face stands `proud` metres out.
    // Overlapping panels are layered by this value: glass at 0.07 shows in front of a door at
    // 0.05.
    for (float s : {-1.0f, 1.0f})
        m.AddBox({s * (halfWidth + proud / 2), (y0 + y1) / 2, (z0 + z1) / 2}, {proud, y1 - y0, z1 - z0});
}

// A row of windows between z0 and z1, skipping the door openings.
void AddWindowRow(MeshBuilder& m, float halfWidth, float y0, float y1, float z0, float z1, float pane, float pillar,
                  const std::vector<float>& doors, float proud = 0.04f) {
    const float bay = pane + pillar;
    // Only whole bays are used, at least one, and the leftover length is split evenly between both
    // ends.
    const int count = std::max(1, static_cast<int>((z1 - z0) / bay));
    const float start = (z0 + z1) / 2 - static_cast<float>(count) * bay / 2;
    for (int i = 0; i < count; ++i) {
        const float a = start + static_cast<float>(i) * bay + pillar / 2, b = a + pane;
        bool blocked = false;
        // An opening is kept clear for 0.8 m either side of a door's centre, a little more than
        // the 0.65 m half width of the door panels. A pane that merely touches that limit stays.
        for (float d : doors) blocked = blocked || (b > d - 0.8f && a < d + 0.8f);
        if (!blocked) AddSidePanel(m, halfWidth, y0, y1, a, b, proud);
    }
}

// Collector head and its horns, across the track, its top at `top`.
void AddCollector(MeshBuilder& m, float top, float z) {
    // The bar is 0.08 thick and centred 0.04 below `top`, so its upper face meets the requested
    // height and its underside is at top - 0.08, where the arms of two of the pantographs end.
    m.AddBeam({-0.75f, top - 0.04f, z}, {0.75f, top - 0.04f, z}, 0.08f);
    m.AddBeam({-0.75f, top - 0.04f, z}, {-0.95f, top - 0.25f, z}, 0.06f);
    m.AddBeam({0.75f, top - 0.04f, z}, {0.95f, top - 0.25f, z}, 0.06f);
}

void AddDiamondPantograph(MeshBuilder& m, float roof, float top, float z) {
    // The knees sit just above half height and spread 0.75 m forwards and backwards, which gives
    // the diamond its outline from the side.
    const float knee = (roof + top) / 2 + 0.1f;
    m.AddBox({0, roof + 0.08f, z}, {1.2f, 0.16f, 1.6f});
    for (float x : {-0.4f, 0.4f}) {
        const Vector3 bottom{x, roof + 0.2f, z}, front{x, knee, z + 0.75f}, back{x, knee, z - 0.75f}, head{x, top - 0.08f, z};
        m.AddBeam(bottom, front, 0.06f);
        m.AddBeam(bottom, back, 0.06f);
        m.AddBeam(front, head, 0.06f);
        m.AddBeam(back, head, 0.06f);
    }
    AddCollector(m, top, z);
}

void AddSingleArmPantograph(MeshBuilder& m, float roof, float top, float z) {
    // The lower arm leans forward and narrows to 0.09 m either side of the middle at the knee. The
    // upper arm leans back and widens again, ending at z - 0.1, so the collector must be placed
    // there too.
    const float knee = roof + (top - roof) * 0.45f;
    m.AddBox({0, roof + 0.07f, z}, {1.1f, 0.14f, 1.2f});
    for (float x : {-0.3f, 0.3f}) {
        m.AddBeam({x, roof + 0.18f, z - 0.5f}, {x * 0.3f, knee, z + 1.1f}, 0.07f);
        m.AddBeam({x * 0.3f, knee, z + 1.1f}, {x, top - 0.08f, z - 0.1f}, 0.06f);
    }
    AddCollector(m, top, z - 0.1f);
}

// A bow: two rising legs leaning back, their top joined by a wide collector.
void AddBowCollector(MeshBuilder& m, float roof, float top, float z) {
    m.AddBox({0, roof + 0.08f, z}, {1.0f, 0.16f, 0.8f});
    for (float x : {-0.45f, 0.45f}) {
        // Both beams on a side end at the same point, 0.9 m behind the base, and the collector is
        // set at that same z.
        m.AddBeam({x, roof + 0.16f, z + 0.3f}, {x * 1.3f, top - 0.1f, z - 0.9f}, 0.07f);
        m.AddBeam({x, roof + 0.16f, z - 0.3f}, {x * 1.3f, top - 0.1f, z - 0.9f}, 0.05f);
    }
    AddCollector(m, top, z - 0.9f);
}

}  // namespace

engine::MeshPtr MakeWheelMesh(float radius, float width) {
    MeshBuilder m;
    // The disc is centred on the origin with its axle along x, so turning the object about its x
    // axis rolls the wheel.
    AddDisc(m, Vector3(0), radius, width, 12);
    return m.Build("Wheel");
}

Vector3 TramLook::WheelPlace(int w, float carLength) {
    // The index packs three choices: 0 to 3 take the front bogie and higher ones the rear, w / 2
    // picks the axle, and odd numbers go to the +x side. For a 12 m car, wheel 0 lands at x -0.9,
    // z 3.75, and wheel 5 at x 0.9, z -5.25.
    const float bogie = (w < 4 ? 1.0f : -1.0f) * (carLength / 2 - 1.5f);
    const float axle = bogie + ((w / 2) % 2 ? 0.75f : -0.75f);
    return {(w % 2 ? 1.0f : -1.0f) * 0.9f, 0.45f, axle};
}

engine::Color TramLook::DoorColour(TramShape shape, const engine::Color& body, const engine::Color& trim) {
    if (shape == TramShape::LowFloor) return trim;
    // The other shapes get a darker body colour: a red of 0.78 becomes 0.468.
    return {body.r * 0.6f, body.g * 0.6f, body.b * 0.6f, 1};
}

std::vector<std::pair<std::string, engine::MeshPtr>> TramLook::BuildParts() const {
    // A part's builder comes into being the first time its name is used. References into a
    // std::map stay valid as entries are added, so the branches below can hold one while they
    // touch other parts.
    std::map<std::string, MeshBuilder> p;
    // Coordinates are measured from the centre of the body box. Heights given above the rails
    // therefore have bodyHeight subtracted, as for the wire and the axles.
    const float hw = width / 2, hh = height / 2, hl = length / 2;
    // The roof carries the collector up to the overhead wire, 5.6 m above the rails.
    const float wire = 5.6f - bodyHeight;
    // Door centres as the train emitter hangs them: a fifth of the car's length from its middle.
    const float doorAt = (length + 0.4f) * 0.2f;
    // The front door comes first; the low-floor window band below depends on that order.
    const std::vector<float> doors{doorAt, -doorAt};
    // A driving car's doors slide open over dark openings; a trailer's stay shut.
    for (float d : doors) {
        if (cab) {
            AddSidePanel(p["Glass"], hw, -1.35f, 0.95f, d - 0.65f, d + 0.65f, 0.01f);
            continue;
        }
        // Each shut door carries two panes 0.45 m wide, with 0.1 m of door left showing between
        // them.
        AddSidePanel(p["Doors"], hw, -1.35f, 0.95f, d - 0.65f, d + 0.65f, 0.05f);
        AddSidePanel(p["Glass"], hw, -0.25f, 0.75f, d - 0.5f, d - 0.05f, 0.07f);
        AddSidePanel(p["Glass"], hw, -0.25f, 0.75f, d + 0.05f, d + 0.5f, 0.07f);
    }
    // Any value other than LowFloor or Heritage falls through to the city body.
    const auto s = static_cast<TramShape>(shape);

    if (s == TramShape::LowFloor) {
        // A raked nose: the front's upper half leans back over a metre.
        const float nose = cab ? 1.0f : 0.0f;
        // With a cab the box is a metre shorter and moved back by half a metre, so the rear stays
        // at -hl and the front ends at hl - 1. The lower box, sloping quad and two side triangles
        // fill that last metre.
        p["Shell"].AddBox({0, 0, -nose / 2}, {width, height, length - nose});
        if (cab) {
            MeshBuilder& n = p["Shell"];
            const float zb = hl - nose, zf = hl;
            n.AddBox({0, -hh / 2, zb + nose / 2}, {width, hh, nose});
            n.AddQuad({-hw, 0, zf}, {hw, 0, zf}, {hw, hh, zb}, {-hw, hh, zb}, {0, 1, 1});
            for (float x : {-hw, hw})
                n.AddTriangle({x, 0, zb}, {x, 0, zf}, {x, hh, zb}, {x, 0, 0});
            // The pane must lie just ahead of the slope. With hh at 1.4 the shell at y 0.15 is
            // 0.107 behind the tip and the pane 0.1 behind; from a height of 3 the lower edge
            // would no longer stand clear.
            p["Glass"].AddQuad({-hw + 0.15f, 0.15f, zf - 0.1f}, {hw - 0.15f, 0.15f, zf - 0.1f},
                               {hw - 0.15f, hh - 0.1f, zb + 0.1f}, {-hw + 0.15f, hh - 0.1f, zb + 0.1f}, {0, 1.01f, 1});
            p["Lights"].AddBox({-hw + 0.35f, -0.75f, zf + 0.01f}, {0.45f, 0.1f, 0.04f});
            p["Lights"].AddBox({hw - 0.35f, -0.75f, zf + 0.01f}, {0.45f, 0.1f, 0.04f});
        }
        // One dark band of glass the whole length, a stripe under it, a roof edge above.
        for (float a : {-hl, doors[1] + 0.8f, doors[0] + 0.8f}) {
            // Pairs each start with its end by exact comparison, which works because both places
            // compute the same expression; change them together. A 12 m body with a cab gets spans
            // of -6 to -3.28, -1.68 to 1.68 and 3.28 to 5, before the 0.1 inset.
            const float b = a == -hl ? doors[1] - 0.8f : a == doors[1] + 0.8f ? doors[0] - 0.8f : hl - nose;
            AddSidePanel(p["Glass"], hw, -0.15f, 1.1f, a + 0.1f, b - 0.1f, 0.04f);
        }
        AddSidePanel(p["Trim"], hw, -0.95f, -0.6f, -hl, hl - nose, 0.03f);
        AddSidePanel(p["Trim"], hw, hh - 0.2f, hh, -hl, hl - nose, 0.03f);
        p["Roof"].AddBox({0, hh + 0.2f, -hl * 0.45f}, {1.6f, 0.4f, 2.4f});
        p["Roof"].AddBox({0, hh + 0.15f, hl * 0.45f - nose}, {1.4f, 0.3f, 1.6f});
        if (cab) AddSingleArmPantograph(p["Pantograph"], hh, wire, 0.0f);
    } else if (s == TramShape::Heritage) {
        // Cream above the waist, the body colour below; a raised clerestory and canopy ends.
        p["Shell"].AddBox({0, -hh / 2 - 0.05f, 0}, {width, hh - 0.1f, length});
        // The two boxes meet at y = -0.1: the lower one fills -hh to there, this one from there up
        // to hh.
        p["Trim"].AddBox({0, hh / 2 - 0.05f, 0}, {width, hh + 0.1f, length});
        AddWindowRow(p["Glass"], hw, 0.05f, 1.05f, -hl + 0.4f, hl - 0.4f, 0.62f, 0.32f, doors);
        AddSidePanel(p["Shell"], hw, -0.1f, 0.02f, -hl, hl, 0.03f);
        p["Roof"].AddBox({0, hh + 0.08f, 0}, {width + 0.1f, 0.16f, length + 0.6f});
        p["Roof"].AddBox({0, hh + 0.36f, 0}, {width * 0.5f, 0.4f, length - 1.6f});
        p["Roof"].AddBox({0, hh + 0.6f, 0}, {width * 0.56f, 0.08f, length - 1.5f});
        // The raised roof box is half the car's width, so its sides are a quarter out from the
        // middle. No doors are passed, so no pane is skipped.
        AddWindowRow(p["Glass"], width * 0.25f, hh + 0.24f, hh + 0.46f, -hl + 1.0f, hl - 1.0f, 0.5f, 0.3f, {}, 0.03f);
        if (cab) {
            p["Glass"].AddBox({0, 0.55f, hl + 0.01f}, {1.5f, 0.9f, 0.04f});
            MeshBuilder& l = p["Lights"];
            // The wheel disc's axle runs along x; a quarter turn about y makes its flat face look
            // along the track.
            l.Append(*MakeWheelMesh(0.2f, 0.12f), engine::TRS({0, -0.75f, hl + 0.06f}, engine::Quat::Euler(0, 90, 0), engine::Vec3::one));
            p["Bogies"].AddBox({0, -hh - 0.05f, hl + 0.25f}, {width - 0.3f, 0.3f, 0.5f});
            // The base stands on the roof slab, whose top is 0.16 above the shell.
            AddBowCollector(p["Pantograph"], hh + 0.16f, wire, 0.0f);
        }
    } else {
        // A city car: the body colour all round, a cream band the windows sit in.
        p["Shell"].AddBox({0, 0, 0}, {width, height, length});
        AddSidePanel(p["Trim"], hw, 0.0f, 1.25f, -hl, hl, 0.02f);
        // In a 12 m body the bay is 1.5 m, so 7 bays fit in 11.4 m and the first pane starts at z
        // -5.075. The doors at 2.48 and -2.48 each block two panes, which leaves three on each
        // side.
        AddWindowRow(p["Glass"], hw, 0.15f, 1.1f, -hl + 0.3f, hl - 0.3f, 1.15f, 0.35f, doors);
        p["Roof"].AddBox({0, hh + 0.08f, 0}, {width - 0.1f, 0.16f, length - 0.2f});
        p["Roof"].AddBox({0, hh + 0.2f, 0}, {width - 0.7f, 0.1f, length - 1.0f});
        if (cab) {
            p["Trim"].AddBox({0, 0.6f, hl + 0.01f}, {width, 1.25f, 0.02f});
            p["Glass"].AddBox({0, 0.6f, hl + 0.03f}, {width - 0.4f, 0.95f, 0.03f});
            p["Glass"].AddBox({0, 1.3f, hl + 0.02f}, {1.4f, 0.25f, 0.04f});
            p["Lights"].AddBox({-0.75f, -0.85f, hl + 0.02f}, {0.3f, 0.3f, 0.05f});
            p["Lights"].AddBox({0.75f, -0.85f, hl + 0.02f}, {0.3f, 0.3f, 0.05f});
            AddDiamondPantograph(p["Pantograph"], hh + 0.16f, wire, 0.0f);
        }
    }
    // Every car's back shows two red lamps; a driving car's front its headlights above.
    p["Tail"].AddBox({-hw + 0.3f, -0.9f, -hl - 0.02f}, {0.25f, 0.18f, 0.05f});
    p["Tail"].AddBox({hw - 0.3f, -0.9f, -hl - 0.02f}, {0.25f, 0.18f, 0.05f});
    // Bogie frames between and outside the wheel pairs, at axle height.
    const float axle = 0.45f - bodyHeight;
    // These centres match WheelPlace when the car length is this length plus 0.4, the sum used for
    // the doors: 11.6 gives 5.8 - 1.3 = 4.5, and 12 gives 6 - 1.5 = 4.5.
    for (float z : {hl - 1.3f, -hl + 1.3f}) {
        p["Bogies"].AddBox({0, axle + 0.1f, z}, {1.5f, 0.25f, 2.4f});
        // The side frames begin 1.0 m from the middle, just outside wheels that are centred at 0.9
        // and 0.14 wide.
        for (float x : {-1.0f, 1.0f}) p["Bogies"].AddBox({x * 1.04f, axle, z}, {0.08f, 0.3f, 2.3f});
    }
    p["Bogies"].AddBox({0, -hh - 0.06f, 0}, {width - 0.2f, 0.12f, length - 0.6f});

    std::vector<std::pair<std::string, engine::MeshPtr>> out;
    // Builders that received no geometry are dropped, so no empty child object is made for them.
    for (auto& [name, builder] : p)
        if (builder.vertexCount() > 0) out.emplace_back(name, builder.Build(name));
    return out;
}

void TramLook::Awake() {
    engine::World& w = world();
    // Each part name used in BuildParts needs an entry here, since the lookup with at() throws for
    // a missing key.
    const std::map<std::string, engine::Color> colours{
        {"Shell", body},   {"Trim", trim},  {"Glass", glass}, {"Lights", lamp},
        {"Tail", tail},    {"Bogies", iron}, {"Pantograph", iron},
        {"Doors", DoorColour(static_cast<TramShape>(shape), body, trim)},
        {"Roof", static_cast<TramShape>(shape) == TramShape::Heritage ? roofDark : roofGrey}};
    for (auto& [name, mesh] : BuildParts()) {
        engine::GameObject* g = w.CreateGameObject(name, transform());
        g->AddComponent<engine::MeshFilter>()->mesh = mesh;
        g->AddComponent<engine::MeshRenderer>()->SetMaterial(engine::MakeMaterial(colours.at(name)));
    }
    const engine::MeshPtr wheel = MakeWheelMesh(wheelRadius, 0.14f);
    engine::MeshBuilder spoke;
    // The spoke is 0.02 wider than the wheel, so it shows on both faces and makes the rolling
    // visible. Its length is 85 percent of the diameter, which keeps it inside the rim.
    spoke.AddBox(Vector3(0), {0.16f, wheelRadius * 1.7f, 0.12f});
    const engine::MeshPtr spokeMesh = spoke.Build("Spoke");
    for (auto& ref : wheels) {
        engine::GameObject* g = ref.get();
        if (!g) continue;
        auto* filter = g->GetComponent<engine::MeshFilter>();
        // A wheel that already has a filter or renderer keeps that component and just has its mesh
        // or material replaced. Empty references were skipped above.
        if (!filter) filter = g->AddComponent<engine::MeshFilter>();
        filter->mesh = wheel;
        auto* renderer = g->GetComponent<engine::MeshRenderer>();
        if (!renderer) renderer = g->AddComponent<engine::MeshRenderer>();
        renderer->SetMaterial(engine::MakeMaterial(iron));
        // As a child of the wheel the spoke turns with it.
        engine::GameObject* s = w.CreateGameObject("Spoke", g->transform());
        s->AddComponent<engine::MeshFilter>()->mesh = spokeMesh;
        s->AddComponent<engine::MeshRenderer>()->SetMaterial(engine::MakeMaterial(steel));
    }
}

namespace {
const auto registration = engine::RegisterComponent<TramLook>("TramLook")
                              .Field("shape", &TramLook::shape)
                              .Field("length", &TramLook::length)
                              .Field("width", &TramLook::width)
                              .Field("height", &TramLook::height)
                              .Field("body", &TramLook::body)
                              .Field("trim", &TramLook::trim)
                              .Field("cab", &TramLook::cab)
                              .Field("wheels", &TramLook::wheels)
                              .Field("wheelRadius", &TramLook::wheelRadius)
                              .Field("bodyHeight", &TramLook::bodyHeight);
}

}  // namespace Halvorn::Track
