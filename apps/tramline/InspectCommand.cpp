/*
 * Prints the geometry and mesh counts of track pieces as plain text, either for one piece
 * described by options or for the pieces of a loaded level. RunInspectCommand picks the subject
 * and hands the words to InspectCurve or InspectLevel; both fill an engine world local to the call
 * and read the figures back from its Track components. Bad input is thrown from the parsing
 * helpers and turned into exit code 2 in one place. Results go to out, while complaints and the
 * engine's log go to err, so that out can be read by another program.
 */
#include "tramline/InspectCommand.h"

#include "track/Track.h"
#include "track/TrackMeshGenerator.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "menu/GameScenes.h"
#include "level/LevelBuilder.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

namespace tramline {
namespace {

using Halvorn::Track::CurveType;
using Halvorn::Track::Track;
using Halvorn::Track::TrackMeshGenerator;

// Appended to error messages, so it has to stay on one line; kHelp carries the details.
constexpr const char* kUsage =
    "usage: tramline inspect curve --end X,Y,Z --rot X,Y,Z,W [options] | inspect level SCENE|FILE [--assets DIR]";

constexpr const char* kHelp =
    "tramline inspect curve --end X,Y,Z --rot X,Y,Z,W [--type Hermite|HermiteV2]\n"
    "        [--start-strength S] [--end-strength S] [--scale X,Y,Z] [--at T]...\n"
    "        [--nearest X,Y,Z]... [--intervals OFFSET,INTERVAL] [--resolution R] [--tie-interval I]\n"
    "    one piece at the origin: its length, points, nearest fractions, intervals, segments and ties\n"
    "tramline inspect level SCENE|FILE [--assets DIR]\n"
    "    every piece of a scene, a scene file or a level description file; a refused\n"
    "    description prints every refusal with its field and exits with 2\n";

// Thrown for input the user has to correct. It does not derive from std::exception, so
// RunInspectCommand needs a catch clause of its own for it.
struct BadArgument {
    std::string message;
};

// %.6g, with negative zero shown as 0.
std::string Num(float v) {
    // Negative zero compares equal to zero, so this assignment only drops its sign. A tiny value
    // such as -1e-9 is not zero and still prints with its minus.
    if (v == 0.0f) v = 0.0f;
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return text;
}

// Accepts the text only when all of it is one finite number: 1.5 passes, while an empty string,
// 1.5x, a leading space or plus sign, inf and nan give nullopt.
std::optional<float> ParseFloat(const std::string& text) {
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Parses piece by piece and stops at the first bad one. It returns exactly count values or throws
// a message naming the option, so callers index the result without checking its size.
std::vector<float> ParseList(const std::string& option, const std::string& text, size_t count) {
    std::vector<float> values;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        auto value = ParseFloat(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!value) break;
        values.push_back(*value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Counting the parsed values is not enough: with count 3, the text 1,2,3,x stops at x with
    // three good values, and only its third comma shows that there was a fourth item.
    size_t commas = static_cast<size_t>(std::count(text.begin(), text.end(), ','));
    if (values.size() != count || commas + 1 != count)
        throw BadArgument{fmt::format("{}: expected {} comma-separated numbers, got '{}'", option, count, text)};
    return values;
}

float ParseNumber(const std::string& option, const std::string& text) { return ParseList(option, text, 1)[0]; }

// The end and rotation are optional so that an option left out can be told from one given as
// zeros. ParseCurveOptions returns only when both are set, and InspectCurve dereferences them
// relying on that.
struct CurveOptions {
    std::optional<engine::Vector3> end;
    std::optional<engine::Quaternion> rotation;
    CurveType type = CurveType::HermiteV2;
    float startStrength = Track::DefaultCurveStrength;
    float endStrength = Track::DefaultCurveStrength;
    engine::Vector3 scale{1, 1, 1};
    std::vector<float> at;
    std::vector<engine::Vector3> nearest;
    std::optional<std::pair<float, float>> intervals;
    float resolution = 1;
    float tieInterval = 2;
};

// Reading starts at 1 because args[0] is the subject. An option takes the next word as its value
// whatever it looks like, so a leading minus sign is no problem. Repeating an option replaces its
// earlier value, except for --at and --nearest, which collect theirs in order.
CurveOptions ParseCurveOptions(const std::vector<std::string>& args) {
    CurveOptions o;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option.rfind("--", 0) != 0) throw BadArgument{"unexpected argument '" + option + "'"};
        if (i + 1 >= args.size()) throw BadArgument{option + ": needs a value"};
        const std::string& value = args[++i];
        if (option == "--end") {
            auto v = ParseList(option, value, 3);
            o.end = engine::Vector3(v[0], v[1], v[2]);
        } else if (option == "--rot") {
            auto v = ParseList(option, value, 4);
            o.rotation = engine::Quat::FromXYZW(v[0], v[1], v[2], v[3]);
        } else if (option == "--type") {
            if (value == "Hermite") o.type = CurveType::Hermite;
            else if (value == "HermiteV2") o.type = CurveType::HermiteV2;
            else throw BadArgument{"--type: expected Hermite or HermiteV2, got '" + value + "'"};
        } else if (option == "--start-strength") {
            o.startStrength = ParseNumber(option, value);
        } else if (option == "--end-strength") {
            o.endStrength = ParseNumber(option, value);
        } else if (option == "--scale") {
            auto v = ParseList(option, value, 3);
            o.scale = engine::Vector3(v[0], v[1], v[2]);
        } else if (option == "--at") {
            o.at.push_back(ParseNumber(option, value));
        } else if (option == "--nearest") {
            auto v = ParseList(option, value, 3);
            o.nearest.emplace_back(v[0], v[1], v[2]);
        } else if (option == "--intervals") {
            auto v = ParseList(option, value, 2);
            o.intervals = std::make_pair(v[0], v[1]);
        } else if (option == "--resolution") {
            o.resolution = ParseNumber(option, value);
        } else if (option == "--tie-interval") {
            o.tieInterval = ParseNumber(option, value);
        } else {
            throw BadArgument{"unknown option '" + option + "'"};
        }
    }
    // These checks wait until the whole line is read, so the options may come in any order.
    if (!o.end) throw BadArgument{"--end: missing"};
    if (!o.rotation) throw BadArgument{"--rot: missing"};
    if (engine::Vec3::Magnitude(*o.end) > 1e6f) throw BadArgument{"--end: must lie within 1e6 of the start"};
    if (o.scale.x == 0 || o.scale.y == 0 || o.scale.z == 0) throw BadArgument{"--scale: every component must be non-zero"};
    const engine::Quaternion& q = *o.rotation;
    // The sum is the squared length, so the limit corresponds to a quaternion length of 1e-6. A
    // rotation need not have unit length to pass.
    if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 1e-12f) throw BadArgument{"--rot: must not be all zero"};
    if (o.resolution <= 0) throw BadArgument{"--resolution: must be above 0"};
    return o;
}

// Sends the log to `out` for the command's lifetime, unless it already goes there.
class LogToStream {
public:
    explicit LogToStream(std::FILE* out) {
        // A second sink on a stream the log already reaches would print each line twice. sink_
        // then stays null, which tells the destructor that there is nothing to remove.
        if (engine::Log::ReachesStream(out)) return;
        sink_ = std::make_shared<engine::StreamLogSink>(out);
        engine::Log::AddSink(sink_);
    }
    ~LogToStream() {
        if (sink_) engine::Log::RemoveSink(sink_);
    }
    LogToStream(const LogToStream&) = delete;
    LogToStream& operator=(const LogToStream&) = delete;

private:
    std::shared_ptr<engine::StreamLogSink> sink_;
};

// Steps are the boundaries between segments, so there is one segment fewer than steps: 5 steps
// give 4 segments.
int Segments(Track& track) {
    return static_cast<int>(TrackMeshGenerator().GetSteps(track).size()) - 1;
}

int Ties(Track& track) { return TrackMeshGenerator::TieCount(track.Length(), track.tieInterval); }

int InspectCurve(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    CurveOptions o = ParseCurveOptions(args);
    LogToStream log(err);
    engine::World world;
    engine::GameObject* g = world.CreateGameObject("Track");
    g->transform()->SetLocalScale(o.scale);
    auto* track = g->AddComponent<Track>();
    track->endTransform = Halvorn::Track::SimpleTransform(*o.end, *o.rotation);
    track->curveType = o.type;
    track->curveStartStrength = o.startStrength;
    track->curveEndStrength = o.endStrength;
    track->resolution = o.resolution;
    track->tieInterval = o.tieInterval;
    // Marked after the fields above are written and before the first call to Curve(), so that the
    // curve is made from these values.
    track->SetDirty(true);

    auto& curve = track->Curve();
    // Finite options can still combine into a curve whose length is infinite or not a number.
    // Checking before the first print keeps out empty in that case.
    if (!std::isfinite(curve.Length())) throw BadArgument{"the curve is degenerate: its length is not finite"};
    fmt::print(out, "length {}\n", Num(curve.Length()));
    for (float t : o.at) {
        auto p = curve.GetPointAt(t);
        fmt::print(out, "at {} pos {} {} {} rot {} {} {} {}\n", Num(t), Num(p.position.x), Num(p.position.y),
                   Num(p.position.z), Num(p.rotation.x), Num(p.rotation.y), Num(p.rotation.z), Num(p.rotation.w));
    }
    for (const auto& p : o.nearest) fmt::print(out, "fraction {}\n", Num(curve.GetFraction(p)));
    if (o.intervals) {
        for (const auto& frame : curve.GetIntervals(o.intervals->first, o.intervals->second)) {
            fmt::print(out, "interval {} {} {}\n", Num(frame.position.x), Num(frame.position.y),
                       Num(frame.position.z));
        }
    }
    fmt::print(out, "segments {}\n", Segments(*track));
    fmt::print(out, "ties {}\n", Ties(*track));
    return 0;
}

std::string NameOf(const Track* t) { return t ? t->name() : "-"; }

// Takes assets by value because an --assets option among the words replaces the caller's folder.
// Returns 1 when the scene cannot be read, built or loaded, and 2 when a level description is
// refused.
int InspectLevel(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, std::string assets) {
    std::vector<std::string> words;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--assets") {
            if (i + 1 >= args.size()) throw BadArgument{"--assets: needs a value"};
            assets = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            throw BadArgument{"unknown option '" + args[i] + "'"};
        } else {
            words.push_back(args[i]);
        }
    }
    if (words.size() != 1) throw BadArgument{words.empty() ? "level: missing SCENE" : "unexpected argument '" + words[1] + "'"};
    const std::string& scene = words[0];
    LogToStream log(err);
    engine::World world;
    // The root is set before the scenes are set up, and BuildObjects reads it back further down.
    // Without a folder the scene manager keeps the root it has.
    if (!assets.empty()) world.scenes().SetAssetRoot(assets);
    Halvorn::Track::SetUpScenes(world.scenes());
    std::error_code ec;
    // A name ending in .json counts as a file even if none exists, so a mistyped path is reported
    // as a file error and not as an unknown scene. The error_code overload keeps is_regular_file
    // from throwing on a path it cannot examine.
    bool isFile = scene.ends_with(".json") || std::filesystem::is_regular_file(scene, ec);
    if (isFile) {
        std::string error;
        auto document = engine::ParseJsonFile(scene, &error);
        // A level description (it has a line) is built into its scene first;
        // a refused one is a bad input, with every refusal on its own line.
        if (document && document->is_object() && document->contains("line")) {
            // The built scene takes the place of the description, so the code below treats both
            // kinds of file alike.
            document = Halvorn::Track::LevelBuilder::Build(*document, scene, &error);
            if (!document) {
                std::stringstream lines(error);
                for (std::string line; std::getline(lines, line);) fmt::print(err, "inspect: {}\n", line);
                return 2;
            }
        }
        engine::BuildResult built;
        if (document) built = engine::BuildObjects(world, *document, scene, world.scenes().assetRoot());
        // Two failures meet here: without a document the message comes from reading the file,
        // otherwise from building its objects.
        if (!document || !built.ok()) {
            fmt::print(err, "inspect: {}\n", document ? built.error : error);
            return 1;
        }
        // Reached only after the whole build succeeded, so a failed one activates nothing.
        world.ActivateDormant(built.roots);
    } else if (!world.scenes().HasScene(scene) || !world.scenes().LoadSceneNow(scene)) {
        fmt::print(err, "inspect: scene '{}' cannot be loaded\n", scene);
        return 1;
    }
    for (Track* track : world.FindObjectsOfType<Track>(true)) {
        float length = track->Length();
        fmt::print(out, "{}\tlength {}\tdistance {}\tsegments {}\tties {}\tprev {}\tnext {}\n", track->name(),
                   Num(length), Num(track->Distance()), Segments(*track), Ties(*track), NameOf(track->PrevTrack()),
                   NameOf(track->NextTrack()));
    }
    return 0;
}

}  // namespace

int RunInspectCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const std::string& assets) {
    // Looked for before any parsing, so help wins even when other arguments are wrong.
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; }) != args.end()) {
        fmt::print(out, "{}", kHelp);
        return 0;
    }
    try {
        if (args.empty()) throw BadArgument{"missing what to inspect: curve or level"};
        if (args[0] == "curve") return InspectCurve(args, out, err);
        if (args[0] == "level") return InspectLevel(args, out, err, assets);
        throw BadArgument{"unknown subject '" + args[0] + "': expected curve or level"};
    } catch (const BadArgument& bad) {
        fmt::print(err, "inspect: {}; {}\n", bad.message, kUsage);
        return 2;
    } catch (const std::exception& e) {
        // Anything the geometry itself refuses (an end on the start, say) is bad input too.
        fmt::print(err, "inspect: {}; {}\n", e.what(), kUsage);
        return 2;
    }
}

}  // namespace tramline
