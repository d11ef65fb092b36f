#pragma once
// Where a level's pieces lie: every line of the description chained end to
// start, each branch starting where its junction's moving end reaches it, a
// rejoining branch bent onto the piece it runs into. Distances along a line
// are arc lengths of the pieces' own curves, measured as the curves measure
// them, so that what the builder places at a distance lies where a cart
// riding the pieces finds that distance.

#include "level/LevelDescription.h"
#include "track/TrackCurve.h"

#include <memory>
#include <string>
#include <vector>

namespace Halvorn::Track {

class LevelGeometry {
public:
    struct Piece {
        int line = 0;
        SimpleTransform start;  // world
        SimpleTransform end;    // local, as the piece is built (a junction's at its starting position)
        double startDistance = 0;  // along its line
        double length = 0;
        std::shared_ptr<const TrackCurve> curve;
    };
    struct Frame {
        engine::Vector3 position;
        engine::Quaternion rotation;
        int piece = 0;  // index into pieces()
        engine::Vector3 right() const { return rotation * engine::Vec3::right; }
        engine::Vector3 forward() const { return rotation * engine::Vec3::forward; }
    };

    // Throws LevelDescriptionError.
    explicit LevelGeometry(const LevelDescription& d);

    const std::vector<Piece>& pieces() const { return pieces_; }
    // Index into pieces() of a line's k-th piece.
    int PieceIndex(int line, int k) const { return lineFirst_[static_cast<size_t>(line)] + k; }
    double LineLength(int line) const { return lineLength_[static_cast<size_t>(line)]; }
    // The world frame at arc length `s` along `line`; a distance off the line
    // is refused with `path`.
    Frame FrameAt(int line, double s, const std::string& path) const;
    // Where a junction's moving end meets branch `position` (world frame of the branch's start).
    SimpleTransform BranchStart(int junctionPiece, int position, size_t positions, double spread) const;

private:
    void LayOut(const LevelDescription& d, int line, const SimpleTransform& start);
    void SetEnd(Piece& piece, const SimpleTransform& localEnd);

    std::vector<Piece> pieces_;
    std::vector<int> lineFirst_;
    std::vector<double> lineLength_;
    std::vector<SimpleTransform> nominalEnd_;  // a junction's end before it is put on its starting branch
};

}  // namespace Halvorn::Track
