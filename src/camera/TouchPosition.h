#pragma once
// Where a touch area is anchored on the screen; stored as a 32-bit integer.

namespace Halvorn::Track {

enum class TouchPosition : int {
    Top = 0,
    Middle = 1,
    Bottom = 2,
    TopLeft = 3,
    TopRight = 4,
    MiddleLeft = 5,
    MiddleRight = 6,
    BottomLeft = 7,
    MyPoint1 = 8,
    MyPoint2 = 9,
    MyPoint3 = 10,
    BottomRight = 11,
};

}  // namespace Halvorn::Track
