/*
 * Turns the description's lines into world poses, curves and distances, all in the constructor;
 * afterwards the object is only read. The main line is laid out from the origin, then branches as
 * the junctions that lead to them become placed, then rejoining ends are bent, and last the
 * distances are summed. That order matters, because bending an end changes its piece's length. The
 * result is one flat array of pieces, line after line, which FrameAt searches to turn a distance
 * into a pose.
 */
#include "level/LevelGeometry.h"

#include "track/Track.h"

#include <fmt/format.h>

#include <cmath>

namespace Halvorn::Track {

using engine::Quaternion;
using engine::Vector3;

LevelGeometry::LevelGeometry(const LevelDescription& d) {
    int count = 0;
    for (const LineDescription& line : d.lines) {
        // Lines of 4, 3 and 2 pieces give first indices 0, 4 and 7 and a count of 9. PieceIndex
        // depends on these, so they are complete before anything is laid out.
        lineFirst_.push_back(count);
        count += static_cast<int>(line.pieces.size());
    }
    pieces_.resize(static_cast<size_t>(count));
    nominalEnd_.resize(static_cast<size_t>(count));
    lineLength_.assign(d.lines.size(), 0);
    std::vector<bool> placed(d.lines.size(), false);
    LayOut(d, 0, SimpleTransform());
    placed[0] = true;
    // Branches go on from their junctions, which may stand on other branches.
    for (bool progress = true; progress;) {
        // Each pass places the branches reachable from lines already placed, whatever order the
        // description lists them in; a pass that places nothing ends the loop.
        progress = false;
        for (size_t l = 0; l < d.lines.size(); ++l) {
            if (!placed[l]) continue;
            const PieceDescription& last = d.lines[l].pieces.back();
            if (!last.junction) continue;
            const int junction = PieceIndex(static_cast<int>(l), static_cast<int>(d.lines[l].pieces.size()) - 1);
            const JunctionDescription& j = *last.junction;
            for (size_t k = 0; k < j.positions.size(); ++k) {
                const int branch = d.LineIndex(j.positions[k]);
                // A branch named by several junctions starts at the one that reaches it first.
                if (placed[static_cast<size_t>(branch)]) continue;
                LayOut(d, branch, BranchStart(junction, static_cast<int>(k), j.positions.size(), j.spread));
                placed[static_cast<size_t>(branch)] = true;
                progress = true;
            }
            // The junction's end lies on the branch it starts at.
            Piece& piece = pieces_[static_cast<size_t>(junction)];
            // BranchStart works from the nominal end, not from the bent one set below, so
            // repeating this on later passes gives the same result.
            const SimpleTransform onto = BranchStart(junction, j.position, j.positions.size(), j.spread);
            SetEnd(piece, SimpleTransform(engine::Quat::Inverse(piece.start.rotation) * (onto.position - piece.start.position),
                                          engine::Quat::Inverse(piece.start.rotation) * onto.rotation));
        }
    }
    // A rejoining branch's last piece bends onto the start of the piece it runs into.
    for (size_t l = 1; l < d.lines.size(); ++l) {
        // Only ends are bent here, never starts, so the target's start is already final. The name
        // must refer to a piece, since the result of FindPiece is dereferenced unchecked.
        if (d.lines[l].rejoin.empty()) continue;
        auto [tl, tk] = *d.FindPiece(d.lines[l].rejoin);
        const SimpleTransform& target = pieces_[static_cast<size_t>(PieceIndex(tl, tk))].start;
        Piece& last = pieces_[static_cast<size_t>(PieceIndex(static_cast<int>(l), static_cast<int>(d.lines[l].pieces.size()) - 1))];
        const Vector3 local = engine::Quat::Inverse(last.start.rotation) * (target.position - last.start.position);
        if (engine::Vec3::Magnitude(local) < 1)
            throw LevelDescriptionError{d.lines[l].path + ".rejoin", "the branch ends where it starts its last piece"};
        SetEnd(last, SimpleTransform(local, engine::Quat::Inverse(last.start.rotation) * target.rotation));
    }
    // Distances wait until every end is final: pieces 20 and 30 long start at 0 and 20, and the
    // line is 50 long.
    for (size_t l = 0; l < d.lines.size(); ++l) {
        double s = 0;
        for (size_t k = 0; k < d.lines[l].pieces.size(); ++k) {
            Piece& p = pieces_[static_cast<size_t>(PieceIndex(static_cast<int>(l), static_cast<int>(k)))];
            p.startDistance = s;
            s += p.length;
        }
        lineLength_[l] = s;
    }
}

// End, curve and length belong together, so an end is changed only through here; a bare assignment
// would leave the old curve and length behind.
void LevelGeometry::SetEnd(Piece& piece, const SimpleTransform& localEnd) {
    piece.end = localEnd;
    piece.curve = std::make_shared<TrackCurve>(CurveType::HermiteV2, piece.end, Track::DefaultCurveStrength,
                                               Track::DefaultCurveStrength);
    piece.length = piece.curve->Length();
}

// Chains the pieces by multiplying each local end onto the running world pose. The line's start
// must be known already, and the nominal ends are kept for BranchStart.
void LevelGeometry::LayOut(const LevelDescription& d, int line, const SimpleTransform& start) {
    SimpleTransform at = start;
    for (size_t k = 0; k < d.lines[static_cast<size_t>(line)].pieces.size(); ++k) {
        const size_t index = static_cast<size_t>(PieceIndex(line, static_cast<int>(k)));
        Piece& p = pieces_[index];
        p.line = line;
        p.start = at;
        nominalEnd_[index] = d.lines[static_cast<size_t>(line)].pieces[k].end;
        SetEnd(p, nominalEnd_[index]);
        at = at * p.end;
    }
}

SimpleTransform LevelGeometry::BranchStart(int junctionPiece, int position, size_t positions, double spread) const {
    const Piece& j = pieces_[static_cast<size_t>(junctionPiece)];
    const SimpleTransform& nominal = nominalEnd_[static_cast<size_t>(junctionPiece)];
    // Left to right across the end, the outer branches turned outwards as far
    // as a blade bent over the junction's length leaves them.
    const double offset = (static_cast<double>(position) - (static_cast<double>(positions) - 1) / 2) * spread;
    // The lower bound of 1 keeps a very short piece from turning its branches almost sideways. For
    // an offset of 1.5 over 20 metres the yaw is atan(3 / 20), about 8.5 degrees.
    const double length = std::max(1.0, static_cast<double>(engine::Vec3::Magnitude(nominal.position)));
    const float yaw = static_cast<float>(std::atan2(2 * offset, length) * engine::Scalar::Rad2Deg);
    const SimpleTransform side(Vector3(static_cast<float>(offset), 0, 0), engine::Quat::Euler(0, yaw, 0));
    return j.start * nominal * side;
}

LevelGeometry::Frame LevelGeometry::FrameAt(int line, double s, const std::string& path) const {
    const double length = lineLength_[static_cast<size_t>(line)];
    // The small allowance lets a distance computed as the line's full length pass despite
    // rounding.
    if (s < 0 || s > length + 1e-6) throw LevelDescriptionError{path, fmt::format("must lie on the line (0 .. {:.1f})", length)};
    int first = lineFirst_[static_cast<size_t>(line)];
    int k = first;
    // A distance exactly on a joint stays on the earlier piece. With pieces of 20 and 30, s = 20
    // is the end of the first and s = 25 is 5 metres into the second.
    while (k + 1 < static_cast<int>(pieces_.size()) && pieces_[static_cast<size_t>(k + 1)].line == line &&
           s > pieces_[static_cast<size_t>(k)].startDistance + pieces_[static_cast<size_t>(k)].length)
        ++k;
    const Piece& p = pieces_[static_cast<size_t>(k)];
    const float local = static_cast<float>(s - p.startDistance);
    // The curve is evaluated by fraction, not by metres, so the distance is converted first; the
    // local point is then carried into the world by the piece's start.
    SimpleTransform f = p.start * p.curve->GetPointAt(p.curve->FractionAtDistance(local));
    return Frame{f.position, f.rotation, k};
}

}  // namespace Halvorn::Track
