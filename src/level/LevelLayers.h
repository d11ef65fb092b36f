#pragma once
// Object layers of a built level and which of them never meet.

namespace Halvorn::Track {

class LevelLayers {
public:
    // The coupling's trigger box ("joint") lies in the rails; it is only
    // there for the cart physics changers' volumes to find, so the pieces'
    // rail meshes under it would cost a narrowphase per triangle every step
    // for nothing.
    static constexpr int Coupling = 8;
    static constexpr int Rails = 9;

    // Sets the physics layer table (the program's, shared by every world).
    static void Apply();
};

}  // namespace Halvorn::Track
