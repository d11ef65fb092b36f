/*
 * Carries a level description through parsing, geometry, scene emission and hazards to one JSON
 * scene document. Refusals travel as exceptions up to Build, which turns them into lines of text
 * headed by the file name and returns nullopt. Registration stores just a path for each level
 * found, so the description is read when the scene source is called.
 */
#include "level/LevelBuilder.h"

#include "engine/scene.h"
#include "level/LevelDescription.h"
#include "level/LevelEmitters.h"
#include "level/LevelGeometry.h"
#include "level/LevelMenuObjects.h"
#include "level/LevelHazards.h"
#include "level/LevelLayers.h"
#include "level/LevelPassengers.h"
#include "level/LevelScene.h"
#include "menu/SceneNames.h"

#include <filesystem>

namespace Halvorn::Track::LevelBuilder {

using engine::Json;

namespace {

// AI trams, crash watchers and the camera's look input, on the finished document.
void AddHazards(const Json& description, const LevelGeometry& g, Json& scene) {
    auto placeAt = [&g](double at, const std::string& path) { return g.FrameAt(0, at, path); };
    std::string error = LevelHazards::Apply(description, scene, placeAt);
    if (error.empty()) return;
    // Apply reports a refusal as a path, a colon with a space, and the message. "ai[0].at: too
    // far" splits into "ai[0].at" and "too far", so Build can put the file name in front as for
    // the parser's refusals.
    const size_t colon = error.find(": ");
    throw LevelDescriptionError{error.substr(0, colon), error.substr(colon + 2)};
}

Json Emit(const Json& description, const LevelDescription& d, const LevelGeometry& g) {
    // Every cart's centre must be on the main line.
    LevelScene scene(d, g);
    // Passengers draw their ids from the scene's own source, so the two do not hand out ids
    // independently.
    LevelPassengers passengers([&scene] { return scene.NewId(); }, scene.StationSide(), static_cast<float>(d.cartLength));
    passengers.NumberStops(d.stations.size() > 1);
    passengers.PlanSeats(scene.RiderStops(), d.firstBoarding);
    scene.passengers = &passengers;
    // The returned frames are not used: the call is made for its check, with "start" as the field
    // to blame.
    for (int c = 0; c < d.carts; ++c) g.FrameAt(0, scene.CartDistance(c), "start");
    // The cart ids exist before the first emitter runs, so an emitter can refer to a cart that has
    // not been written yet.
    for (int c = 0; c < d.carts; ++c) scene.cartIds.push_back(scene.NewId());
    LevelEmitters::EmitTramSelection(scene);
    LevelEmitters::EmitTrack(scene);
    LevelEmitters::EmitTriggers(scene);
    LevelEmitters::EmitStation(scene);
    LevelEmitters::EmitTrain(scene);
    LevelEmitters::EmitHud(scene);
    LevelEmitters::EmitLevelObjects(scene);
    LevelEmitters::EmitFirstBoarders(scene);
    LevelEmitters::EmitScenery(scene);
    // Markers are collected after the emitters and before scene.objects is moved into the
    // document; an object added to the scene later would be lost.
    for (Json& marker : passengers.TakeWorldMarkers()) scene.objects.push_back(std::move(marker));
    Json out{{"objects", std::move(scene.objects)}};
    AddHazards(description, g, out);
    // Ids of a range of their own, above every id the emitters give.
    for (Json& o : LevelMenuObjects::Objects(900000)) out["objects"].push_back(std::move(o));
    return out;
}

}  // namespace

// `error` must point to a string, since the failure branches write through it unchecked.
std::optional<Json> Build(const Json& description, const std::string& file, std::string* error) {
    try {
        const LevelDescription d = ParseLevelDescription(description);
        const LevelGeometry g(d);
        LevelLayers::Apply();
        return Emit(description, d, g);
    } catch (const LevelDescriptionErrors& bad) {
        // One refusal a line, each with the file, so an editor can jump to it.
        error->clear();
        // The line break goes before each entry but the first, so the text does not end in an
        // empty line.
        for (const LevelDescriptionError& e : bad.all) *error += (error->empty() ? "" : "\n") + file + ": " + e.path + ": " + e.message;
    } catch (const LevelDescriptionError& bad) {
        *error = file + ": " + bad.path + ": " + bad.message;
    } catch (const Json::exception& e) {
        *error = file + ": " + e.what();
    }
    return std::nullopt;
}

std::optional<Json> BuildFile(const std::string& path, std::string* error) {
    auto doc = engine::ParseJsonFile(path, error);
    if (!doc) return std::nullopt;
    return Build(*doc, path, error);
}

void RegisterLevelScenes(engine::SceneManager& scenes) {
    std::string dir = scenes.assetRoot() + "/levels";
    for (int n = SceneNames::FirstLevel; n <= SceneNames::LevelCount; ++n) {
        std::string path = dir + "/" + SceneNames::Level(n) + ".json";
        std::error_code ec;
        // The error_code form reports a failed lookup without throwing; a missing number is
        // skipped and later levels are still registered.
        if (!std::filesystem::exists(path, ec)) continue;
        // The path is captured by value because the source is called after this loop has ended.
        scenes.RegisterSource(SceneNames::Level(n), [path](std::string* error) { return BuildFile(path, error); });
    }
}

}  // namespace Halvorn::Track::LevelBuilder
