/*
 * Runs the inspect command in process and compares its exit code, output lines and error text with
 * what is expected. Inspect() hands the command two temporary files in place of the output streams
 * and turns them into a Result, which the command tests then read. The curve tests describe one
 * piece through arguments; the level tests name a scene or a file holding a scene or level
 * description. One test leaves the command aside and builds line.json in a World, to look at the
 * fields and links themselves. The paths under tests/track/data are relative, so the working
 * directory has to be the one that holds tests/.
 */
#include "tramline/InspectCommand.h"

#include "track/RailArt.h"
#include "track/Track.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <cstdio>
#include <unistd.h>
#include <sstream>

using namespace engine;
using namespace Halvorn::Track;

namespace {

// Output is kept as lines without their newlines, so a test can compare the whole list at once.
// The error text stays in one piece, because the tests search it for fragments and count its
// newlines.
struct Result {
    int code;
    std::vector<std::string> out;
    std::string err;
};

// The rewind is needed because the command leaves the position behind its last write. Closing a
// tmpfile also deletes it, so a stream can be read this way just once.
std::string ReadAll(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

Result Inspect(std::vector<std::string> args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Result r;
    r.code = tramline::RunInspectCommand(args, out, err);
    // A newline at the very end of the output yields no extra empty line, so out.size() is the
    // number of lines printed.
    std::istringstream lines(ReadAll(out));
    for (std::string line; std::getline(lines, line);) r.out.push_back(line);
    r.err = ReadAll(err);
    return r;
}

}  // namespace

TEST(InspectCommandTest, StraightPieceWithPointsFractionsAndIntervals) {
    // The piece runs from z 0 to z 5. A point before the start gives -1 and one past the end gives
    // 2, not the proportional -0.6 and 1.8; z 2.5 gives 2.5 / 5 = 0.5.
    Result r = Inspect({"curve", "--end", "0,0,5", "--rot", "0,0,0,1", "--at", "0.5", "--at", "1", "--nearest",
                        "0,0,-3", "--nearest", "0,0,9", "--nearest", "0,0,2.5", "--intervals", "0,2"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Entries 7 and 8 are compared with themselves, because their sampled positions are not exact;
    // they are checked with a tolerance below. The size tests keep a short output from being
    // indexed past its end, so it shows up as an ordinary mismatch.
    EXPECT_EQ(r.out, (std::vector<std::string>{
                         "length 5", "at 0.5 pos 0 0 2.5 rot 0 0 0 1", "at 1 pos 0 0 5 rot 0 0 0 1", "fraction -1",
                         "fraction 2", "fraction 0.5", "interval 0 0 0", r.out.size() > 7 ? r.out[7] : "",
                         r.out.size() > 8 ? r.out[8] : "", "segments 5", "ties 2"}));
    ASSERT_EQ(r.out.size(), 11u);
    // Interval frames at arc lengths 2 and 4, up to the sampling of the curve.
    float x, y, z;
    ASSERT_EQ(std::sscanf(r.out[7].c_str(), "interval %f %f %f", &x, &y, &z), 3);
    EXPECT_NEAR(z, 2.0f, 0.02f);
    ASSERT_EQ(std::sscanf(r.out[8].c_str(), "interval %f %f %f", &x, &y, &z), 3);
    EXPECT_NEAR(z, 4.0f, 0.02f);
}

TEST(InspectCommandTest, OptionsShapeThePiece) {
    // Each row is added to the same straight piece of length 5, and want is the complete output.
    // Segments are length times resolution, halves rounded to even: 5 x 0.5 = 2.5 gives 2, 5 x 0.7
    // = 3.5 gives 4. The extreme row asks for 5000 of both and gets the limits, 300 segments and
    // 800 ties. A tie interval of 0 means no ties.
    struct Case {
        std::vector<std::string> extra;
        std::vector<std::string> want;
    } cases[] = {
        {{"--scale", "2,2,2"}, {"length 10", "segments 10", "ties 5"}},
        {{"--resolution", "0.5"}, {"length 5", "segments 2", "ties 2"}},
        {{"--resolution", "0.7", "--tie-interval", "0"}, {"length 5", "segments 4", "ties 0"}},
        {{"--tie-interval", "0.001", "--resolution", "1000"}, {"length 5", "segments 300", "ties 800"}},
        {{"--type", "Hermite", "--at", "0"}, {"length 5", "at 0 pos 0 0 0 rot 0 0 0 1", "segments 5", "ties 2"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"curve", "--end", "0,0,5", "--rot", "0,0,0,1"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Result r = Inspect(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.want) << c.extra[0];
    }
    // A rolled end: the Hermite midpoint is rolled by half, about the forward axis.
    Result rolled = Inspect({"curve", "--end", "0,0,5", "--rot", "0,0,0.7071068,0.7071068", "--type", "Hermite",
                             "--at", "0.5", "--start-strength", "1", "--end-strength", "1"});
    ASSERT_EQ(rolled.code, 0) << rolled.err;
    EXPECT_EQ(rolled.out[1], "at 0.5 pos 0 0 2.5 rot 0 0 0.382683 0.92388");
}

TEST(InspectCommandTest, ZeroLengthEndLogsTheRepairAndPrintsOnlyThePiece) {
    // The end equals the start, so there is no direction to follow. The repair yields a piece one
    // unit long along z, and the command still counts as successful.
    Result r = Inspect({"curve", "--end", "0,0,0", "--rot", "0,0,0,1", "--at", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (std::vector<std::string>{"length 1", "at 1 pos 0 0 1 rot 0 0 0 1", "segments 1", "ties 0"}));
    // Compared in full, so one more message, or one repeated, fails the test.
    EXPECT_EQ(r.err, "error: This track's end is coincident with the start.\nwarning: Moving start and end apart.\n");
}

TEST(InspectCommandTest, HelpWorksOnEverySubcommand) {
    // The last list lacks --rot, which is an error by itself; help has to win over that check.
    for (auto args : {std::vector<std::string>{"--help"}, {"curve", "--help"}, {"level", "--help"}, {"curve", "--end", "0,0,5", "-h"}}) {
        Result r = Inspect(args);
        EXPECT_EQ(r.code, 0) << args.size();
        ASSERT_FALSE(r.out.empty());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(r.out[0].rfind("tramline inspect curve", 0), 0u);
        EXPECT_TRUE(r.err.empty());
    }
}

TEST(InspectCommandTest, BadArgumentsNameTheArgument) {
    // Each row has one thing wrong, so the message can be tied to it; named is the text it has to
    // contain. The number rows cover too few values, a trailing comma, a word, nan and a value
    // that is too large. A scale is refused even if just one axis is 0.
    struct Case {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{}, "curve or level"},
        {{"spline"}, "'spline'"},
        {{"curve", "--rot", "0,0,0,1"}, "--end"},
        {{"curve", "--end", "0,0,5"}, "--rot"},
        {{"curve", "--end", "0,0", "--rot", "0,0,0,1"}, "--end"},
        {{"curve", "--end", "0,0,5,", "--rot", "0,0,0,1"}, "--end"},
        {{"curve", "--end", "0,0,5", "--rot", "0,0,0,1", "--at"}, "--at"},
        {{"curve", "--end", "0,0,5", "--rot", "0,0,0,1", "--at", "half"}, "--at"},
        {{"curve", "--end", "0,0,5", "--rot", "0,0,0,1", "--type", "Bezier"}, "--type"},
        {{"curve", "--end", "0,0,5", "--rot", "0,0,0,1", "--colour", "red"}, "--colour"},
        {{"curve", "--end", "nan,0,5", "--rot", "0,0,0,1"}, "--end"},
        {{"curve", "--end", "0,0,1e20", "--rot", "0,0,0,1"}, "--end"},
        {{"curve", "--end", "0,0,5", "--rot", "0,0,0,1", "--scale", "0,0,0"}, "--scale"},
        {{"curve", "--end", "0,0,5", "--rot", "0,0,0,1", "--scale", "1,1,0"}, "--scale"},
        {{"curve", "--end", "0,0,5", "--rot", "0,0,0,0"}, "--rot"},
        {{"level", "Level1", "--assets"}, "--assets"},
        {{"level"}, "SCENE"},
    };
    for (const Case& c : cases) {
        Result r = Inspect(c.args);
        // Exit code 2 stands for a refused request; a scene that cannot be loaded gives 1, as
        // tested further down.
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.empty());
        // One newline means a single message line, with no usage text after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
}

TEST(InspectCommandTest, LevelListsEveryPieceWithItsLinks) {
    Result r = Inspect({"level", "tests/track/data/line.json"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.out.size(), 3u);
    // Fields are split by tabs because names may hold spaces, as in Bend Left. A dash stands for a
    // missing link. Ten units at this piece's interval of 1.5 make 6.67, hence 6 ties.
    EXPECT_EQ(r.out[0], "Straight\tlength 10\tdistance 10\tsegments 5\tties 6\tprev -\tnext Bend Left");
    EXPECT_EQ(r.out[1].rfind("Bend Left\tlength ", 0), 0u);
    EXPECT_NE(r.out[1].find("\tdistance 8.94427\tsegments 10\tties 4\tprev Straight\tnext -"), std::string::npos)
        << r.out[1];
    // The zero-length piece is repaired; the log says so on the error stream.
    EXPECT_EQ(r.out[2], "Zero\tlength 1\tdistance 1\tsegments 1\tties 0\tprev -\tnext -");
    EXPECT_NE(r.err.find("warning: Moving start and end apart."), std::string::npos);
}

TEST(InspectCommandTest, LevelDescriptionFilesAreBuiltFirst) {
    // Built on the source directory, so this file is found from any working directory.
    Result r = Inspect({"level", std::string(TRAMLINE_SOURCE_DIR) + "/assets/levels/Level1.json"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.out.size(), 10u);
    EXPECT_EQ(r.out[0], "Depot\tlength 30\tdistance 30\tsegments 30\tties 15\tprev -\tnext Track1");
}

TEST(InspectCommandTest, LevelThatCannotBeLoaded) {
    // Three ways to fail with code 1: a missing file, a file with a bad field value, and a scene
    // name that nothing provides.
    Result missing = Inspect({"level", "tests/track/data/none.json"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("none.json"), std::string::npos);
    Result badArt = Inspect({"level", "tests/track/data/bad_art.json"});
    EXPECT_EQ(badArt.code, 1);
    EXPECT_NE(badArt.err.find("object 'Broken': component 'Track': field 'railMesh': unknown track art 'Rails'"),
              std::string::npos)
        << badArt.err;
    Result noScene = Inspect({"level", "NoSuchScene"});
    EXPECT_EQ(noScene.code, 1);
    EXPECT_NE(noScene.err.find("NoSuchScene"), std::string::npos);
}

TEST(InspectCommandTest, ARefusedLevelDescriptionListsEveryRefusalAndExitsWithTwo) {
    // The process id keeps test processes running at the same time from writing to the same file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("inspect-refused-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the command reads it.
    std::ofstream(path) << R"({"level": 3, "line": [{"name": "Depot", "straight": 40}], "weather": "rain",
                              "station": {"piece": "Nowhere"}, "train": {"carts": 9}})";
    Result r = Inspect({"level", path.string()});
    std::filesystem::remove(path);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.empty());
    const std::string file = path.string();
    // Finding all three shows that checking goes on after the first refusal.
    for (const std::string& refusal : {file + ": weather: unknown field", file + ": station.piece: names no piece",
                                       file + ": train.carts: must be between 1 and 6"})
        EXPECT_NE(r.err.find("inspect: " + refusal), std::string::npos) << r.err;
}

TEST(TrackSceneTest, SceneFilesDeclarePiecesWithTheirFields) {
    World world;
    std::string error;
    auto doc = ParseJsonFile("tests/track/data/line.json", &error);
    ASSERT_TRUE(doc) << error;
    BuildResult built = BuildObjects(world, *doc, "line.json", world.scenes().assetRoot());
    ASSERT_TRUE(built.ok()) << built.error;
    // Has to come before the checks below, since the meshes are built on activation.
    world.ActivateDormant(built.roots);
    auto* straight = built.roots[0]->GetComponent<Track>();
    auto* bend = built.roots[1]->GetComponent<Track>();
    ASSERT_TRUE(straight && bend);
    EXPECT_EQ(straight->NextTrack(), bend);
    EXPECT_EQ(bend->PrevTrack(), straight);
    EXPECT_EQ(straight->railMesh, RailArt::RailProfile());
    EXPECT_FLOAT_EQ(straight->tieInterval, 1.5f);
    ASSERT_NE(straight->acceleration, nullptr);
    EXPECT_FLOAT_EQ(straight->acceleration->targetSpeed, 4);
    EXPECT_EQ(straight->acceleration->direction, ActDirection::Forward);
    ASSERT_NE(straight->brakes, nullptr);  // made when missing
    EXPECT_EQ(straight->brakes->maxForce, 0);
    EXPECT_EQ(bend->curveType, CurveType::Hermite);
    EXPECT_EQ(bend->outOfTrack, EndOfLineBehavior::EndStop);
    EXPECT_TRUE(Quat::Approximately(bend->endTransform.rotation, Quat::Euler(0, -60, 0)));
    ASSERT_NE(bend->meshGenerator, nullptr);
    EXPECT_EQ(bend->meshGenerator->sourceRailMesh, RailArt::RailProfile());
    EXPECT_EQ(bend->tieMesh->vertices().size(), 24u);
    // Built on activation: the straight piece shows rails and ties.
    EXPECT_FALSE(straight->Dirty());
    EXPECT_GT(straight->generatedMesh->vertices().size(), 0u);
}

// The curve subcommand refuses such a scale with code 2. A level goes on instead: the piece, 10
// long in the file, is listed with length 1, and the log names it.
TEST(InspectCommandTest, APieceWithAZeroScaleIsLeftAStubWithAnErrorInsteadOfAborting) {
    const std::string path = (std::filesystem::temp_directory_path() / "tramline_zero_scale.json").string();
    {
        // The enclosing block closes the stream, so the file is complete before the command opens
        // it.
        std::ofstream f(path);
        f << R"({"objects": [{"name": "Flat", "scale": [1, 1, 0], "components": [{"type": "Track", "fields": {
              "endTransform": {"position": [0, 0, 10], "rotation": [0, 0, 0, 1]}, "railMesh": "RailProfile"}}]}]})";
    }
    Result r = Inspect({"level", path});
    std::filesystem::remove(path);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_EQ(r.out[0].rfind("Flat\tlength 1\t", 0), 0u) << r.out[0];
    EXPECT_NE(r.err.find("Track 'Flat' has a zero scale"), std::string::npos) << r.err;
}
