/*
 * Reads a level's JSON into a LevelDescription and refuses what does not fit, naming the field at
 * fault. A Reader pairs a JSON value with its path, and its checks throw at the first problem;
 * Attempt catches that around one section or list entry, so a single parse can report several
 * mistakes. The lines come first, then the names that link them, then whatever is placed on them.
 * If an error was collected, they are thrown together at the end and no description is returned.
 */
#include "level/LevelDescription.h"

#include "tram/TramCatalog.h"

#include "menu/SceneVocabulary.h"

#include <fmt/format.h>

#include <cmath>
#include <set>

namespace Halvorn::Track {

using engine::Json;
using engine::Vector3;

namespace {

// A level of this many pieces of the longest kind stays well inside what the
// scene format and the scenery accept.
constexpr size_t kMaxPieces = 100;

// Reads description values with the path of each for messages.
class Reader {
public:
    Reader(const Json& j, std::string path) : j_(j), path_(std::move(path)) {}
    // A Reader only refers to its JSON: a temporary would be gone at the end of the statement.
    Reader(Json&&, std::string) = delete;
    const std::string& path() const { return path_; }
    // A value that is not an object has no keys, so optional reads on it would quietly give
    // defaults; OnlyKeys is what refuses the wrong type. A key holding null does count as present
    // and then fails its type check.
    bool Has(const char* key) const { return j_.is_object() && j_.contains(key); }
    Reader At(const char* key) const {
        if (!Has(key)) Fail(Child(key), "is missing");
        return Reader(j_.at(key), Child(key));
    }
    // An optional section: absent, it reads as an empty object (all defaults).
    Reader Section(const char* key) const {
        // Static because the Reader keeps a reference to it; a local object would be gone once
        // Section returns.
        static const Json empty = Json::object();
        return Has(key) ? At(key) : Reader(empty, Child(key));
    }
    // Callers check the size first: a bad index would raise a JSON exception, which Attempt does
    // not catch and which carries no field path.
    Reader Item(size_t i) const { return Reader(j_.at(i), path_ + "[" + std::to_string(i) + "]"); }
    // Also the type check for lists: as a loop condition it refuses a value that is not an array
    // before the first Item call.
    size_t Size(size_t max = 256) const {
        if (!j_.is_array()) Fail(path_, "expected an array");
        if (j_.size() > max) Fail(path_, "holds at most " + std::to_string(max) + " entries");
        return j_.size();
    }
    // Both limits are themselves allowed.
    double Value(double min = -1e9, double max = 1e9) const {
        if (!j_.is_number()) Fail(path_, "expected a number");
        double v = j_.get<double>();
        if (v < min || v > max) Fail(path_, "must be between " + Fmt(min) + " and " + Fmt(max));
        return v;
    }
    double Number(const char* key, double fallback, double min = -1e9, double max = 1e9) const {
        return Has(key) ? At(key).Value(min, max) : fallback;
    }
    int Int(const char* key, int fallback, int min, int max) const {
        if (!Has(key)) return fallback;
        Reader r = At(key);
        // Tests how the number is written, so 3.0 is refused although its value is whole. The
        // limits are ints, so the cast below cannot overflow.
        if (!r.j_.is_number_integer()) Fail(r.path_, "expected a whole number");
        return static_cast<int>(r.Value(min, max));
    }
    std::string String(const char* key, const std::string& fallback) const {
        if (!Has(key)) return fallback;
        return At(key).Text();
    }
    std::string Text() const {
        if (!j_.is_string()) Fail(path_, "expected a string");
        return j_.get<std::string>();
    }
    Vector3 Vec3(const char* key, Vector3 fallback, double min = -1e6, double max = 1e6) const {
        if (!Has(key)) return fallback;
        Reader r = At(key);
        if (!r.j_.is_array() || r.j_.size() != 3) Fail(r.path_, "expected [x, y, z]");
        return Vector3(r.Item(0).Value(min, max), r.Item(1).Value(min, max), r.Item(2).Value(min, max));
    }
    engine::Color Colour(const char* key, engine::Color fallback) const {
        if (!Has(key)) return fallback;
        Reader r = At(key);
        if (!r.j_.is_array() || r.j_.size() < 3 || r.j_.size() > 4) Fail(r.path_, "expected [r, g, b]");
        return {static_cast<float>(r.Item(0).Value(0, 1)), static_cast<float>(r.Item(1).Value(0, 1)),
                static_cast<float>(r.Item(2).Value(0, 1)), 1.0f};
    }
    // The paths of the fields not among `keys`.
    std::vector<std::string> UnknownKeys(std::initializer_list<const char*> keys) const {
        // Collects the names where OnlyKeys throws at the first, so the top level can report all
        // its unknown fields at once. The value must already be known to be an object.
        std::vector<std::string> unknown;
        for (auto& [k, v] : j_.items()) {
            bool known = false;
            for (const char* key : keys) known = known || k == key;
            if (!known) unknown.push_back(Child(k.c_str()));
        }
        return unknown;
    }
    // Called before a section's fields are read: it proves the value is an object, and it catches
    // a misspelt optional field that would otherwise just fall back to its default.
    void OnlyKeys(std::initializer_list<const char*> keys) const {
        if (!j_.is_object()) Fail(path_, "expected an object");
        for (auto& [k, v] : j_.items()) {
            bool known = false;
            for (const char* key : keys) known = known || k == key;
            if (!known) Fail(Child(k.c_str()), "unknown field");
        }
    }
    // The root has an empty path, so its fields read "level" and not ".level"; below it, "curve"
    // in "line[2]" becomes "line[2].curve".
    std::string Child(const char* key) const { return path_.empty() ? key : path_ + "." + key; }
    // Marked noreturn so that code after a failed check can rely on the check having passed.
    [[noreturn]] static void Fail(const std::string& path, const std::string& message) {
        throw LevelDescriptionError{path, message};
    }

private:
    static std::string Fmt(double v) { return fmt::format("{}", v); }
    const Json& j_;
    std::string path_;
};

// Takes the branch names as plain text: the branches may not have been parsed yet, so CheckLinks
// resolves them later.
JunctionDescription ParseJunction(const Reader& j) {
    j.OnlyKeys({"positions", "position", "switchSpeed", "spread"});
    JunctionDescription out;
    out.path = j.path();
    Reader positions = j.At("positions");
    // Refused before "position" is read, whose upper limit is the count less one: three positions
    // allow 0 to 2, while none would give a limit of -1.
    if (positions.Size() == 0) Reader::Fail(positions.path(), "a junction needs at least one position");
    for (size_t i = 0; i < positions.Size(); ++i) out.positions.push_back(positions.Item(i).Text());
    out.position = j.Int("position", 0, 0, static_cast<int>(out.positions.size()) - 1);
    out.switchSpeed = j.Number("switchSpeed", 1, 0, 60);
    out.spread = j.Number("spread", 1.5, 0.5, 10);
    return out;
}

// The end is worked out relative to the piece's own start, with z forward, x to the right and y
// up, so a piece does not depend on those before it.
PieceDescription ParsePiece(const Reader& p, const std::string& defaultName) {
    p.OnlyKeys({"straight", "curve", "slope", "name", "targetSpeed", "junction"});
    PieceDescription piece;
    piece.path = p.path();
    piece.name = p.String("name", defaultName);
    // Each Has adds 0 or 1, so both a piece with no shape and one with two are refused.
    int kinds = p.Has("straight") + p.Has("curve") + p.Has("slope");
    if (kinds != 1) Reader::Fail(p.path(), "needs exactly one of straight, curve, slope");
    if (p.Has("straight")) {
        piece.end = SimpleTransform(Vector3(0, 0, p.At("straight").Value(0.5, 1000)), engine::Quat::identity);
    } else if (p.Has("curve")) {
        Reader c = p.At("curve");
        c.OnlyKeys({"radius", "angle"});
        // Below 15 m a train of long carts no longer fits the bend.
        double r = c.At("radius").Value(15, 10000);
        double a = c.At("angle").Value(-120, 120);
        // An angle of 0 would put the end of the curve on its start, leaving a piece without
        // length.
        if (std::fabs(a) < 1) Reader::Fail(c.Child("angle"), "a curve turns at least 1 degree");
        double rad = std::fabs(a) * engine::Scalar::Deg2Rad;
        // Gives the end point of an arc: radius 100 and angle 90 end at x = 100, z = 100, turned
        // by 90 degrees. An angle of -90 mirrors x to -100 and leaves z alone, which is why the
        // sign is applied to x and the sine uses the absolute angle.
        double x = (a > 0 ? 1 : -1) * r * (1 - std::cos(rad));
        piece.end = SimpleTransform(Vector3(x, 0, r * std::sin(rad)), engine::Quat::Euler(0, a, 0));
    } else {
        Reader s = p.At("slope");
        s.OnlyKeys({"length", "rise"});
        double length = s.At("length").Value(2, 1000);
        // Limits the climb or fall to one in four: a slope 40 long may rise or drop by at most 10.
        // The end keeps the direction of the start, so the next piece does not go on climbing.
        double rise = s.At("rise").Value(-length / 4, length / 4);
        piece.end = SimpleTransform(Vector3(0, rise, length), engine::Quat::identity);
    }
    if (p.Has("targetSpeed")) piece.targetSpeed = p.At("targetSpeed").Value(0, 50);
    if (p.Has("junction")) piece.junction = ParseJunction(p.At("junction"));
    return piece;
}

// Piece names default to "Track" + a number counted over every line, so that
// branches get names of their own.
void ParsePieces(const Reader& list, LineDescription& line, int& counter) {
    if (list.Size(kMaxPieces) == 0) Reader::Fail(list.path(), "needs at least one piece");
    for (size_t i = 0; i < list.Size(); ++i) {
        // The counter runs across the lines, so this limits the whole level where Size limits a
        // single list: after 60 pieces on the main line, branches can add 40 more.
        if (counter >= int(kMaxPieces))
            Reader::Fail(list.path(), "the line and its branches hold at most " + std::to_string(kMaxPieces) + " pieces");
        // The counter also moves on for pieces that have a name of their own: after a main line of
        // five pieces, the first branch piece defaults to "Track5".
        line.pieces.push_back(ParsePiece(list.Item(i), "Track" + std::to_string(counter++)));
        const PieceDescription& piece = line.pieces.back();
        if (piece.junction && i + 1 < list.Size())
            Reader::Fail(piece.junction->path, "a junction is the last piece of its line: its branches go on from it");
    }
}

void ParseLines(const Reader& d, LevelDescription& out) {
    int counter = 0;
    LineDescription main;
    main.name = "line";
    main.path = "line";
    ParsePieces(d.At("line"), main, counter);
    // The main line has to be stored first: LineOf falls back to index 0, and CheckLinks treats
    // the lines from index 1 on as branches.
    out.lines.push_back(std::move(main));
    if (!d.Has("branches")) return;
    Reader branches = d.At("branches");
    for (size_t i = 0; i < branches.Size(); ++i) {
        Reader b = branches.Item(i);
        b.OnlyKeys({"name", "line", "rejoin"});
        LineDescription branch;
        branch.path = b.path();
        branch.name = b.At("name").Text();
        // Junction positions and "on" refer to lines by name, so a name must be unique. The search
        // covers the lines stored so far, which means the later of two equal names gets the blame.
        if (branch.name == "line" || out.LineIndex(branch.name) >= 0)
            Reader::Fail(b.Child("name"), "names another line already ('" + branch.name + "')");
        ParsePieces(b.At("line"), branch, counter);
        branch.rejoin = b.String("rejoin", "");
        out.lines.push_back(std::move(branch));
    }
}

// Names that refer to other parts: unique pieces, junction positions naming
// branches (each branch on exactly one junction), rejoins naming pieces.
void CheckLinks(LevelDescription& out) {
    // Runs once all lines are parsed, because a junction or a rejoin may name something further
    // down the file. Default names count too: a piece called "Track3" clashes with an unnamed
    // piece that was given number 3.
    std::set<std::string> pieceNames;
    for (const LineDescription& line : out.lines)
        for (const PieceDescription& p : line.pieces)
            if (!pieceNames.insert(p.name).second) Reader::Fail(p.path + ".name", "names another piece already ('" + p.name + "')");
    // Counts, for each line, the junction positions that lead to it; a branch must end up with
    // exactly one.
    std::vector<int> owners(out.lines.size(), 0);
    for (const LineDescription& line : out.lines) {
        const PieceDescription& last = line.pieces.back();
        if (!last.junction) continue;
        const JunctionDescription& j = *last.junction;
        for (size_t k = 0; k < j.positions.size(); ++k) {
            const std::string path = j.path + ".positions[" + std::to_string(k) + "]";
            int branch = out.LineIndex(j.positions[k]);
            // Refuses both an unknown name (-1) and the main line (0), which cannot be a branch.
            if (branch <= 0) Reader::Fail(path, "names no branch ('" + j.positions[k] + "')");
            if (++owners[static_cast<size_t>(branch)] > 1)
                Reader::Fail(path, "the branch '" + j.positions[k] + "' starts from another junction position already");
        }
    }
    // Starts at 1 because the main line begins at the start of the level and needs no junction
    // leading to it.
    for (size_t b = 1; b < out.lines.size(); ++b) {
        const LineDescription& branch = out.lines[b];
        if (owners[b] == 0) Reader::Fail(branch.path, "no junction names the branch '" + branch.name + "'");
        if (branch.rejoin.empty()) continue;
        if (!out.FindPiece(branch.rejoin)) Reader::Fail(branch.path + ".rejoin", "names no piece ('" + branch.rejoin + "')");
        if (branch.pieces.back().junction) Reader::Fail(branch.path + ".rejoin", "a branch ending in a junction cannot rejoin");
    }
    // The throttle controller forwards to a first and a second junction.
    if (out.Junctions().size() > 2) Reader::Fail("branches", "a level has at most two junctions");
}

// Returns the index of the line named by "on", or the main line when the field is absent.
int LineOf(const LevelDescription& out, const Reader& r) {
    if (!r.Has("on")) return 0;
    std::string name = r.At("on").Text();
    int line = out.LineIndex(name);
    if (line < 0) Reader::Fail(r.Child("on"), "names no line or branch ('" + name + "')");
    return line;
}

// Runs one step of the parse; a refusal is kept and the parse goes on.
template <class Step>
bool Attempt(std::vector<LevelDescriptionError>& errors, Step&& step) {
    // Catches a single refusal and lets other exceptions through. What the step wrote before
    // failing stays in the output, which does no harm because a non-empty error list keeps the
    // description from being returned. The result lets a caller skip steps that depend on this
    // one.
    try {
        step();
        return true;
    } catch (const LevelDescriptionError& bad) {
        errors.push_back(bad);
        return false;
    }
}

void ParseTrigger(const Reader& t, LevelDescription& out) {
    t.OnlyKeys({"name", "at", "size", "on", "breakTorque", "failAfter"});
    TriggerDescription trigger;
    // Points at the distance field, so a later complaint about the trigger's place names
    // "triggers[2].at" and not just the entry.
    trigger.path = t.Child("at");
    trigger.name = t.String("name", "");
    if (trigger.name.empty()) Reader::Fail(t.Child("name"), "is missing");
    trigger.at = t.At("at").Value();
    trigger.size = t.Vec3("size", {8, 6, 1}, 0.1, 1000);
    trigger.line = LineOf(out, t);
    // The strength is required for this kind of trigger and refused for the others, so a value
    // that would have no effect is reported and not dropped.
    if (trigger.name == SceneVocabulary::Triggers::CartPhysicChanger) {
        if (!t.Has("breakTorque")) Reader::Fail(t.Child("breakTorque"), "a cartPhysicChanger trigger needs the couplings' strength");
        trigger.breakTorque = t.Int("breakTorque", 0, 1, 1000000000);
    } else if (t.Has("breakTorque")) {
        Reader::Fail(t.Child("breakTorque"), "only a cartPhysicChanger trigger takes one");
    }
    if (trigger.name == SceneVocabulary::Triggers::LevelFailed)
        trigger.failAfter = t.Number("failAfter", 0, 0, 60);
    else if (t.Has("failAfter"))
        Reader::Fail(t.Child("failAfter"), "only a levelFailedTrigger takes one");
    // Added last, so a refused trigger leaves no half-filled entry behind.
    out.triggers.push_back(std::move(trigger));
}

void ParseTriggers(const Reader& d, LevelDescription& out, std::vector<LevelDescriptionError>& errors) {
    // Static for the same reason as the empty section: the Reader refers to it throughout the
    // loop.
    static const Json none = Json::array();
    Reader list = d.Has("triggers") ? d.At("triggers") : Reader(none, "triggers");
    // Each entry has its own Attempt, so a bad trigger does not hide mistakes in those after it.
    for (size_t i = 0; i < list.Size(); ++i) Attempt(errors, [&] { ParseTrigger(list.Item(i), out); });
}

void ParsePark(const Reader& d, LevelDescription& out) {
    if (!d.Has("park")) return;
    Reader park = d.At("park");
    park.OnlyKeys({"at", "on"});
    // The park place is stored as a trigger of fixed size. Values in the braces are read from left
    // to right, so a bad "on" is reported before a missing "at".
    out.park = TriggerDescription{"park.at", SceneVocabulary::Triggers::Park, LineOf(out, park), park.At("at").Value(), {8, 6, 1}};
}

// Returns the station without storing it, so ParseStations can compare it with the others first.
// The lines must be parsed by now, since the piece is looked up among them.
StationDescription ParseOneStation(const Reader& s, const LevelDescription& out) {
    s.OnlyKeys({"piece", "side", "platform", "wait", "alighting", "boarding", "sign"});
    StationDescription station;
    station.path = s.path();
    station.piece = s.String("piece", "");
    if (!out.FindPiece(station.piece))
        Reader::Fail(s.Child("piece"), "names no piece of the line ('" + station.piece + "')");
    std::string side = s.String("side", "right");
    if (side != "right" && side != "left") Reader::Fail(s.Child("side"), "expected right or left");
    // The side becomes a sign: 1 for right, -1 for left.
    station.side = side == "right" ? 1.0f : -1.0f;
    station.platform = s.Number("platform", 36, 10, 200);
    station.wait = s.Number("wait", 7, 0, 120);
    station.alighting = s.Int("alighting", 2, 0, 20);
    station.boarding = s.Int("boarding", 3, 0, 20);
    station.sign = s.String("sign", "Station");
    if (station.sign.size() > 24) Reader::Fail(s.Child("sign"), "at most 24 letters fit on the sign");
    return station;
}

// One stop ("station") or several in the order the train reaches them ("stations").
void ParseStations(const Reader& d, LevelDescription& out, std::vector<LevelDescriptionError>& errors) {
    if (d.Has("station") && d.Has("stations")) Reader::Fail(d.Child("stations"), "give either station or stations");
    if (d.Has("station")) out.stations.push_back(ParseOneStation(d.At("station"), out));
    if (!d.Has("stations")) return;
    Reader list = d.At("stations");
    // More than four stations refuse the list as a whole, before its first entry is read.
    for (size_t i = 0; i < list.Size(4); ++i) {
        Attempt(errors, [&] {
            StationDescription station = ParseOneStation(list.Item(i), out);
            // Compares with the stations accepted so far, so the later of two on one piece is
            // blamed. The entries keep the order of the file, which is the order of the stops.
            for (const StationDescription& other : out.stations)
                if (other.piece == station.piece) Reader::Fail(list.Item(i).Child("piece"), "another station stands on '" + station.piece + "'");
            out.stations.push_back(std::move(station));
        });
    }
}

// The position in this array is the shape number that a tram stores, so the order must match the
// catalog's shape values. LookIndex has the count of three written into its loop, and a new look
// needs both changed.
const char* const lookNames[] = {"city", "lowFloor", "heritage"};
std::string LookName(int shape) { return lookNames[shape]; }
int LookIndex(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == lookNames[i]) return i;
    return -1;
}

// The train is one step of the parse: its first refusal, even inside a tram, ends the reading of
// the section. Without a "train" section the defaults give two carts of length 10.
void ParseTrain(const Reader& d, LevelDescription& out) {
    Reader t = d.Section("train");
    t.OnlyKeys({"carts", "length", "gap", "mass"});
    out.carts = t.Int("carts", 2, 1, 6);
    out.cartLength = t.Number("length", 10, 3, 30);
    out.cartGap = t.Number("gap", 1.2, 0.3, 5);
    out.cartMass = t.Number("mass", 4000, 100, 1e6);
    if (d.Has("start")) out.start = d.At("start").Value(0, 1e6);
    const auto& catalog = TramCatalog();
    // Supplies the defaults for tram i and starts the catalog again when the level lists more
    // trams than it has: with five entries, tram 7 takes the looks of entry 2 and the name
    // "Tram7", as a reused catalog name would appear twice. The catalog must not be empty, because
    // its size is the divisor.
    auto fromCatalog = [&](size_t i) {
        const TramCatalogEntry& c = catalog[i % catalog.size()];
        return TramDescription{i < catalog.size() ? c.name : "Tram" + std::to_string(i), c.body, c.trim,
                               static_cast<int>(c.shape), c.couplingStrength};
    };
    if (d.Has("trams")) {
        Reader trams = d.At("trams");
        for (size_t i = 0; i < trams.Size(); ++i) {
            Reader tram = trams.Item(i);
            tram.OnlyKeys({"name", "color", "trim", "look", "coupling"});
            TramDescription t = fromCatalog(i);
            t.name = tram.String("name", t.name);
            t.color = tram.Colour("color", t.color);
            t.trim = tram.Colour("trim", t.trim);
            // A missing look is turned into its name and back, so the catalog's shape passes the
            // same check as a written one.
            const std::string look = tram.String("look", LookName(t.shape));
            t.shape = LookIndex(look);
            if (t.shape < 0) Reader::Fail(tram.Child("look"), "expected city, lowFloor or heritage");
            t.couplingStrength = tram.Number("coupling", t.couplingStrength, 1, 1e9);
            out.trams.push_back(t);
        }
    }
    // An empty list counts like a missing one: the level then offers the whole catalog.
    if (out.trams.empty())
        for (size_t i = 0; i < catalog.size(); ++i) out.trams.push_back(fromCatalog(i));
}

}  // namespace

// Gives the first line of that name, or -1. Index 0 is the main line, so callers looking for a
// branch must refuse 0 as well.
int LevelDescription::LineIndex(const std::string& name) const {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pair holds the line index and then the piece index within that line.
std::optional<std::pair<int, int>> LevelDescription::FindPiece(const std::string& name) const {
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t p = 0; p < lines[l].pieces.size(); ++p)
            if (lines[l].pieces[p].name == name) return std::pair{static_cast<int>(l), static_cast<int>(p)};
    return std::nullopt;
}

// Looks at the last piece of each line alone, which is enough because ParsePieces refuses a
// junction anywhere else. It also refuses empty lines, which back() depends on. The result follows
// the order of the lines, so a junction on the main line comes first.
std::vector<std::pair<int, int>> LevelDescription::Junctions() const {
    std::vector<std::pair<int, int>> out;
    for (size_t l = 0; l < lines.size(); ++l)
        if (lines[l].pieces.back().junction)
            out.emplace_back(static_cast<int>(l), static_cast<int>(lines[l].pieces.size()) - 1);
    return out;
}

LevelDescription ParseLevelDescription(const Json& json) {
    Reader d(json, "");
    LevelDescription out;
    std::vector<LevelDescriptionError> errors;
    // Thrown directly and not collected: without an object there are no fields to go on with.
    if (!json.is_object()) Reader::Fail("", "expected an object");
    // "ai" is accepted here but not read by this parser; the level builder hands the raw
    // description on to the hazards.
    for (const std::string& key : d.UnknownKeys({"level", "countdown", "boardingTime", "drive", "brakes", "endOfLine", "line",
                                                 "branches", "start", "triggers", "station", "stations", "park", "train", "trams",
                                                 "scenery", "slider", "ai", "firstBoarding"}))
        errors.push_back({key, "unknown field"});
    Attempt(errors, [&] {
        // The level number has no default, so the fallback passed to Int below is not reached.
        if (!d.Has("level")) Reader::Fail("level", "is missing");
        out.level = d.Int("level", 0, 1, 99);
    });
    Attempt(errors, [&] {
        Reader countdown = d.Section("countdown");
        countdown.OnlyKeys({"minutes", "seconds"});
        out.minutes = countdown.Int("minutes", 3, 0, 99);
        out.seconds = countdown.Int("seconds", 0, 0, 59);
    });
    Attempt(errors, [&] { out.boardingTime = d.Number("boardingTime", 3, 0, 60); });
    Attempt(errors, [&] { out.firstBoarding = d.Int("firstBoarding", 2, 0, 20); });
    Attempt(errors, [&] {
        Reader drive = d.Section("drive");
        drive.OnlyKeys({"targetSpeed", "maxForce"});
        out.driveSpeed = drive.Number("targetSpeed", 8, 0, 50);
        out.driveForce = drive.Number("maxForce", 4000, 0, 1e7);
    });
    Attempt(errors, [&] {
        Reader brakes = d.Section("brakes");
        brakes.OnlyKeys({"maxForce"});
        out.brakeForce = brakes.Number("maxForce", 24000, 0, 1e7);
    });
    Attempt(errors, [&] {
        std::string end = d.String("endOfLine", "EndStop");
        // The three names are stored as the numbers 0, 1 and 2; a missing field means EndStop.
        if (end == "FallOffTrack") out.endOfLine = 0;
        else if (end == "ContinueStraight") out.endOfLine = 1;
        else if (end == "EndStop") out.endOfLine = 2;
        else Reader::Fail("endOfLine", "expected FallOffTrack, ContinueStraight or EndStop");
    });
    // Triggers, stations and the train are placed on the lines: without
    // sound lines there is nothing to check them against.
    if (Attempt(errors, [&] { ParseLines(d, out); }) && Attempt(errors, [&] { CheckLinks(out); })) {
        // ParseTriggers and ParseStations catch refusals entry by entry, hence the error list they
        // are given. The Attempt around them takes what is thrown outside an entry, such as a list
        // that is not an array.
        Attempt(errors, [&] { ParseTriggers(d, out, errors); });
        Attempt(errors, [&] { ParsePark(d, out); });
        Attempt(errors, [&] { ParseStations(d, out, errors); });
        Attempt(errors, [&] { ParseTrain(d, out); });
    }
    Attempt(errors, [&] {
        Reader slider = d.Section("slider");
        slider.OnlyKeys({"max"});
        out.sliderMax = slider.Number("max", 100, 50, 1000);
    });
    Attempt(errors, [&] {
        Reader scenery = d.Section("scenery");
        scenery.OnlyKeys({"seed"});
        // The seed defaults to the level number, so level 4 uses seed 4. This is why the level has
        // to be read before the scenery.
        out.seed = scenery.Int("seed", out.level, 0, 1 << 30);
    });
    // Values after a refusal may be defaults or half read, so the description is given up as a
    // whole as soon as one error was collected.
    if (!errors.empty()) throw LevelDescriptionErrors{std::move(errors)};
    return out;
}

}  // namespace Halvorn::Track
