/*
 * Checks the meshes built for pieces by vertex counts, positions and winding. A piece gets its
 * art, is built by UpdatePath() or, when dirty, by the next world frame, and the result is read
 * from generatedMesh. That mesh is laid out as rail segments, then end caps, then ties, and the
 * tests find their vertices by this order. TrackMeshGenerator first splits the rail profile into a
 * side part, copied once per segment, and a cap part for the open ends; some tests look at this
 * split directly.
 */
#include "TrackTestWorld.h"

#include "track/RailArt.h"
#include "track/TrackMeshGenerator.h"

#include "engine/log.h"

#include <algorithm>
#include <cmath>

using namespace trackTest;

namespace {

class MeshTest : public TrackTestWorld {
public:
    // A straight piece of the given length with the built-in art.
    Track* Piece(const std::string& name, float length, bool rails = true, bool ties = true) {
        // Runs from the origin along z, so a vertex's z tells how far along the piece it sits.
        Track* t = MakePiece(name, {0, 0, length});
        if (rails) t->railMesh = RailArt::RailProfile();
        if (ties) t->tieMesh = RailArt::Tie();
        return t;
    }
    // Measured from the generator's own split, so the expected counts follow the art if it
    // changes.
    static size_t RailVerts() { return Split().railMesh->verts.size(); }
    // The built mesh has one vertex for each cap index, so the number of indices serves as a
    // vertex count. The part holds the caps of both ends, hence the half.
    static size_t CapVertsPerEnd() { return Split().capMesh->tris.size() / 2; }
    static TrackMeshGenerator Split() {
        TrackMeshGenerator g;
        g.SetMeshes(RailArt::RailProfile(), nullptr);
        return g;
    }
    // Centres of the ties at the end of a mesh, in order.
    static std::vector<Vector3> TieCentres(const Mesh& mesh, int ties) {
        size_t per = RailArt::Tie()->vertices().size();
        // Counts back from the end of the mesh, where the ties are. The number passed in must be
        // right: callers check the vertex count first, because too large a number would make this
        // unsigned difference wrap.
        size_t first = mesh.vertices().size() - per * ties;
        std::vector<Vector3> out;
        for (int k = 0; k < ties; ++k) {
            Vector3 sum(0);
            for (size_t i = 0; i < per; ++i) sum += mesh.vertices()[first + k * per + i];
            out.push_back(sum / static_cast<float>(per));
        }
        return out;
    }
};

// A one-unit profile: a quad spanning the ends (two triangles sharing two
// vertices), a front cap and a back cap.
MeshPtr HandmadeProfile() {
    // The split goes by z. The first two triangles have corners at both -0.5 and 0.5 and are
    // sides; the last two lie wholly at one end and are caps. Vertices 0 and 1 are used by both
    // kinds, which tests that each part gets its own copy.
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{0, 0, -0.5f}, {0, 0, 0.5f}, {1, 0, 0.5f}, {1, 0, -0.5f},  // side
                    {0, 1, 0.5f}, {1, 1, 0.5f},                                 // front cap with 1, 2
                    {0, 1, -0.5f}, {1, 1, -0.5f}});                             // back cap with 0, 3
    m->SetNormals(std::vector<Vector3>(8, Vector3(0, 1, 0)));
    m->SetUV({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 2}, {1, 2}, {0, 3}, {1, 3}});
    m->SetTriangles({0, 1, 2, 0, 2, 3, 1, 4, 5, 0, 6, 7});
    return m;
}

}  // namespace

TEST_F(MeshTest, SplitsTheProfileIntoSidesAndCapsSharingVertices) {
    TrackMeshGenerator g;
    g.SetMeshes(HandmadeProfile(), nullptr);
    ASSERT_TRUE(g.railMesh && g.capMesh);
    EXPECT_EQ(g.railMesh->verts.size(), 4u);
    EXPECT_EQ(g.railMesh->tris, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(g.railMesh->verts[1].uv, Vector2(0, 1));
    // Cap vertices are renumbered in order of first use: source 1, 4, 5 become 0, 1, 2 and source
    // 0, 6, 7 become 3, 4, 5. Vertex 3 is thus source vertex 0, which the side part holds too.
    EXPECT_EQ(g.capMesh->verts.size(), 6u);
    EXPECT_EQ(g.capMesh->tris, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(g.capMesh->verts[3].pos, Vector3(0, 0, -0.5f));

    // A profile of caps only has no side part; null keeps the previous parts.
    auto capsOnly = std::make_shared<Mesh>();
    capsOnly->SetVertices({{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}});
    capsOnly->SetTriangles({0, 1, 2});
    g.SetMeshes(capsOnly, nullptr);
    EXPECT_FALSE(g.railMesh.has_value());
    ASSERT_TRUE(g.capMesh.has_value());
    EXPECT_EQ(g.capMesh->verts.size(), 3u);
    EXPECT_EQ(g.capMesh->verts[2].normal, Vector3(0, 0, 0));  // the source had no normals
    // The recorded source becomes null although the split parts stay. This is why a piece whose
    // rail mesh was taken away goes on showing rails until its generator is reset.
    g.SetMeshes(nullptr, RailArt::Tie());
    EXPECT_EQ(g.sourceRailMesh, nullptr);
    EXPECT_EQ(g.tieMesh, RailArt::Tie());
    EXPECT_EQ(g.capMesh->verts.size(), 3u);
}

TEST_F(MeshTest, RailSegmentsRoundHalvesToEvenAndAreLimited) {
    Track* five = Piece("Five", 5);
    ASSERT_EQ(five->Length(), 5.0f);  // the cases below rely on an exact product
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, 4.5 gives 4 and 5.5 gives 6. The
    // second row of cases holds the limits, at least 1 segment even for resolution 0, and at most
    // 300.
    struct Case {
        float length;
        float resolution;
        int segments;
    } cases[] = {
        {5, 1, 5}, {5, 0.5f, 2}, {5, 0.7f, 4}, {5, 0.9f, 4}, {5, 1.1f, 6},
        {0.01f, 1, 1}, {5, 0, 1}, {1000, 1, 300}, {5, 100, 300},
    };
    for (const Case& c : cases) {
        Track* t = Piece("T", c.length);
        t->resolution = c.resolution;
        if (c.length == 5 && (c.resolution == 0.5f || c.resolution == 0.7f)) {
            // The rounding rule shows only on exact halves. A product slightly above 2.5 would
            // give 3 and look like a rounding fault.
            ASSERT_EQ(c.resolution * t->Length(), c.resolution == 0.5f ? 2.5f : 3.5f);
        }
        std::vector<float> steps = TrackMeshGenerator().GetSteps(*t);
        // The steps are segment borders, so there is one more of them than there are segments.
        ASSERT_EQ(steps.size(), static_cast<size_t>(c.segments) + 1) << c.length << " x " << c.resolution;
        EXPECT_EQ(steps.front(), 0.0f);
        EXPECT_EQ(steps.back(), 1.0f);
        t->UpdatePath();
        // Rails first: one bent copy of the side part per segment, then the caps of both open ends.
        size_t want = c.segments * RailVerts() + 2 * CapVertsPerEnd() +
                      TrackMeshGenerator::TieCount(t->Length(), t->tieInterval) * RailArt::Tie()->vertices().size();
        EXPECT_EQ(t->generatedMesh->vertices().size(), want);
        world.DestroyImmediate(t->gameObject());
    }
}

TEST_F(MeshTest, SegmentEndsLandOnConsecutiveFrames) {
    Track* t = MakePiece("Curve", {4, 0, 6}, Quat::AngleAxis(70, Vec3::up));
    t->railMesh = HandmadeProfile();
    t->UpdatePath();
    const Mesh& m = *t->generatedMesh;
    std::vector<float> steps = TrackMeshGenerator().GetSteps(*t);
    ASSERT_GE(steps.size(), 3u);
    // Segment 1: source vertex 0 (z = -0.5) on frame 1, source vertex 2 (x 1, z +0.5) on frame 2.
    SimpleTransform f1 = t->Curve().GetPointAt(steps[1]), f2 = t->Curve().GetPointAt(steps[2]);
    // Each segment copies the profile's four side vertices and six indices, so segment 1 starts at
    // vertex 4 and index 6. A source vertex keeps its x and y, while its z just picks the frame:
    // -0.5 the nearer one, 0.5 the farther one.
    EXPECT_TRUE(Vec3::Approximately(m.vertices()[4 + 0], f1 * Vector3(0, 0, 0), 1e-4f));
    EXPECT_TRUE(Vec3::Approximately(m.vertices()[4 + 2], f2 * Vector3(1, 0, 0), 1e-4f));
    // Normals are turned by the frame's rotation but not moved by its position.
    EXPECT_TRUE(Vec3::Approximately(m.normals()[4 + 2], f2.rotation * Vector3(0, 1, 0), 1e-5f));
    EXPECT_EQ(m.uv()[4 + 1], Vector2(0, 1));
    EXPECT_EQ(std::vector<int>(m.triangles().begin() + 6, m.triangles().begin() + 12),
              (std::vector<int>{4, 5, 6, 4, 6, 7}));
}

TEST_F(MeshTest, BendingKeepsEveryFaceTurnedOutwards) {
    // The triangle winding against the vertex normals must stay as in the source art.
    Track* t = MakePiece("Bend", {6, 2, 8}, Quat::Euler(-10, 80, 30));
    t->railMesh = RailArt::RailProfile();
    t->tieMesh = RailArt::Tie();
    t->forceEndCaps = true;
    t->UpdatePath();
    const Mesh& m = *t->generatedMesh;
    ASSERT_FALSE(m.triangles().empty());
    // The cross product follows the triangle's winding. Its dot product with the first corner's
    // normal is positive if winding and normal point to the same side.
    auto facing = [](const Mesh& mesh, size_t i) {
        const auto& v = mesh.vertices();
        const auto& tr = mesh.triangles();
        Vector3 face = Vec3::Cross(v[tr[i + 1]] - v[tr[i]], v[tr[i + 2]] - v[tr[i]]);
        return Vec3::Dot(face, mesh.normals()[tr[i]]);
    };
    // The sign is taken from the source tie, so the test holds for either winding convention,
    // provided rails, caps and ties share it. The strict comparison below also rejects triangles
    // without area.
    float sourceSign = facing(*RailArt::Tie(), 0) > 0 ? 1.0f : -1.0f;
    for (size_t i = 0; i < m.triangles().size(); i += 3) ASSERT_GT(facing(m, i) * sourceSign, 0.0f) << "triangle " << i / 3;
}

TEST_F(MeshTest, TiesSitAtTheCentresOfEqualSpans) {
    // Spacing is length over tie count, not the interval asked for: 5 / 2 gives 2 ties 2.5 apart.
    // Length 2000 at interval 1 is limited to 800 ties, again 2.5 apart. A zero or negative
    // interval, or one longer than the piece, gives no ties.
    struct Case {
        float length;
        float interval;
        int ties;
        float spacing;
        float tolerance;
    } cases[] = {{5, 2, 2, 2.5f, 0.01f}, {5, 0, 0, 0, 0}, {5, -1, 0, 0, 0}, {5, 6, 0, 0, 0}, {2000, 1, 800, 2.5f, 0.25f}};
    for (const Case& c : cases) {
        Track* t = Piece("T", c.length, false, true);
        t->tieInterval = c.interval;
        ScopedLogCapture log;
        t->UpdatePath();
        // Having no ties is a valid setting, so it must not be logged.
        EXPECT_TRUE(log->lines.empty());
        const Mesh& m = *t->generatedMesh;
        ASSERT_EQ(m.vertices().size(), c.ties * RailArt::Tie()->vertices().size()) << c.length << " / " << c.interval;
        if (c.ties == 0) continue;
        std::vector<Vector3> centres = TieCentres(m, c.ties);
        // Each tie sits in the middle of its span, so the first is half a spacing from the start:
        // about 1.25 and 3.75 for two ties on 5 units.
        EXPECT_NEAR(centres.front().z, c.spacing / 2, 0.1f * c.spacing);
        EXPECT_NEAR(centres.back().z, c.length - c.spacing / 2, 0.1f * c.spacing);
        // Arc length maps to the curve parameter linearly between samples, so the
        // ties wander a little from the exact arc lengths.
        for (size_t k = 1; k < centres.size(); ++k)
            ASSERT_NEAR(centres[k].z - centres[k - 1].z, c.spacing, 0.1f * c.spacing) << "tie " << k;
        world.DestroyImmediate(t->gameObject());
    }
}

TEST_F(MeshTest, ShortTieSequenceIsReported) {
    // 600 ties 0.0005 apart: too close for the interval sequence, which yields nothing.
    Track* t = Piece("Tiny", 0.3f, true, true);
    t->tieInterval = 0.0005f;
    ScopedLogCapture log;
    t->UpdatePath();
    EXPECT_TRUE(log->Contains("Unreasonable distanceInterval "));
    ASSERT_EQ(log->Count("Tie count didn't match up"), 1);
    // The rails and both caps are still built, just without ties. A length of 0.3 would round to 0
    // segments and is raised to 1, hence one copy of the side part.
    EXPECT_EQ(t->generatedMesh->vertices().size(), RailVerts() + 2 * CapVertsPerEnd());
}

TEST_F(MeshTest, CapsOnlyAtOpenEndsUnlessForced) {
    // A neighbour at prev hides the back cap and one at next hides the front cap; force brings
    // both back. The last two fields are the number of caps expected at each end.
    struct Case {
        bool prev;
        bool next;
        bool force;
        int back;
        int front;
    } cases[] = {
        {false, false, false, 1, 1}, {true, false, false, 0, 1}, {false, true, false, 1, 0},
        {true, true, false, 0, 0},   {true, true, true, 1, 1},
    };
    Track* other = Piece("Other", 5);
    for (const Case& c : cases) {
        Track* t = Piece("T", 5, true, false);
        if (c.prev) t->SetPrevTrack(other);
        if (c.next) t->SetNextTrack(other);
        t->forceEndCaps = c.force;
        t->UpdatePath();
        const Mesh& m = *t->generatedMesh;
        // Five units make five segments here. The pieces have no ties, so each vertex after the
        // rails belongs to a cap and its z, near 0 or near 5, tells which end.
        size_t rails = 5 * RailVerts();
        ASSERT_EQ(m.vertices().size(), rails + (c.back + c.front) * CapVertsPerEnd()) << c.prev << c.next << c.force;
        int back = 0, front = 0;
        for (size_t i = rails; i < m.vertices().size(); ++i) {
            if (std::fabs(m.vertices()[i].z) < 1e-4f) ++back;
            else if (std::fabs(m.vertices()[i].z - 5) < 1e-4f) ++front;
        }
        EXPECT_EQ(back, c.back * static_cast<int>(CapVertsPerEnd()));
        EXPECT_EQ(front, c.front * static_cast<int>(CapVertsPerEnd()));
        // The caps are appended behind the rails, so their indices must be shifted to fit; an
        // index past the vertices would show a wrong shift.
        for (size_t i = 0; i < m.triangles().size(); ++i) ASSERT_LT(m.triangles()[i], static_cast<int>(m.vertices().size()));
        world.DestroyImmediate(t->gameObject());
    }
}

TEST_F(MeshTest, WithoutArtThePieceShowsNothing) {
    Track* t = Piece("Bare", 5, false, false);
    t->UpdatePath();
    EXPECT_TRUE(t->generatedMesh->vertices().empty());
    EXPECT_TRUE(t->generatedMesh->triangles().empty());
    // A piece without art never gets a generator, though its empty mesh exists.
    EXPECT_EQ(t->meshGenerator, nullptr);
}

TEST_F(MeshTest, RemovedRailMeshStaysUntilTheGeneratorIsReset) {
    Track* t = Piece("T", 5);
    t->UpdatePath();
    size_t withRails = t->generatedMesh->vertices().size();
    // Two ties on 5 units, the count expected once the rails are gone.
    size_t tiesOnly = 2 * RailArt::Tie()->vertices().size();
    t->railMesh = nullptr;
    t->UpdatePath();
    EXPECT_EQ(t->generatedMesh->vertices().size(), withRails);
    // Dropping the generator also drops its split rail parts. The piece is marked dirty, so the
    // next frame builds it again from the art it has now, which is the tie alone.
    t->ResetMeshGenerator();
    EXPECT_TRUE(t->Dirty());
    EXPECT_EQ(t->meshGenerator, nullptr);
    world.Frame(0.02f);
    EXPECT_FALSE(t->Dirty());
    EXPECT_EQ(t->generatedMesh->vertices().size(), tiesOnly);
}

TEST_F(MeshTest, EveryPieceGetsAMeshOfItsOwn) {
    Track* a = Piece("A", 5);
    // Lets the original build its mesh first, so the copy is made from a finished piece.
    world.Frame(0.02f);
    GameObject* copy = world.Instantiate(*a->gameObject());
    auto* b = copy->GetComponent<Track>();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->generatedMesh, a->generatedMesh);
    EXPECT_EQ(copy->GetComponent<MeshFilter>()->mesh, b->generatedMesh);
    EXPECT_NE(b->acceleration, a->acceleration);
    // The art is shared between copies, unlike the generated mesh and the acceleration settings,
    // which each piece must own.
    EXPECT_EQ(b->railMesh, a->railMesh);
    b->endTransform.position = {0, 0, 9};
    b->SetDirty(true);
    // The version shows whether the original's mesh was written to while the copy was rebuilt.
    std::uint64_t before = a->generatedMesh->version();
    world.Frame(0.02f);
    EXPECT_EQ(a->generatedMesh->version(), before);
    // The copy is now 9 long against 5, a difference of 4, which leaves some room above the 3
    // asked for.
    EXPECT_GT(b->generatedMesh->boundsSize().z, a->generatedMesh->boundsSize().z + 3);
}
