#pragma once
// The `tramline inspect` command: prints the geometry and mesh counts of one
// track piece built from the command line, or of every piece of a scene.

#include <cstdio>
#include <string>
#include <vector>

namespace tramline {

// args are the words after "inspect":
//   curve --end X,Y,Z --rot X,Y,Z,W [--type Hermite|HermiteV2] [--start-strength S]
//         [--end-strength S] [--scale X,Y,Z] [--at T]... [--nearest X,Y,Z]...
//         [--intervals OFFSET,INTERVAL] [--resolution R] [--tie-interval I]
//       One piece at the origin; prints, one item a line: "length L"; per --at
//       "at T pos X Y Z rot X Y Z W" (local); per --nearest "fraction F"; per
//       frame of --intervals "interval X Y Z"; then "segments N" and "ties N".
//   level SCENE_JSON_PATH_OR_NAME
//       Per piece of the scene, tab separated: name, "length L", "distance D",
//       "segments N", "ties N", "prev NAME", "next NAME" ("-" for none).
// `out` carries only the result; log lines of the run (such as the repair of
// a zero-length end) go to `err`. "--help" anywhere prints the usage to `out`.
// `assets` (or "--assets DIR" after the level) is the assets folder; a level
// description file (one with a "line") is built into its scene first. Numbers print with 6 significant digits.
// Returns 0 done; 1 the scene cannot be loaded; 2 bad arguments (one line on
// `err` naming the argument).
int RunInspectCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                      const std::string& assets = {});

}  // namespace tramline
