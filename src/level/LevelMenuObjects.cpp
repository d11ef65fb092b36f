/*
 * Builds three root objects for a level scene: the pause canvas, a key listener and the music
 * playlist. One UiDoc numbers them from firstId, so ids from there on must be unused in the scene.
 * The page is filled child by child, then all three are moved into the returned array.
 */
#include "level/LevelMenuObjects.h"

#include "menu/SceneVocabulary.h"
#include "menu/UiDoc.h"

namespace Halvorn::Track::LevelMenuObjects {

using engine::Json;

Json Objects(long firstId) {
    UiDoc ui(firstId);
    Json page = ui.Canvas(SceneVocabulary::PausePage, 10);
    UiDoc::Add(page, UiDoc::Component("PauseGame"));
    // Added before the title and buttons: later children draw on top, so the shade dims the level
    // but not them.
    Json shade = ui.Fill("PauseShade");
    UiDoc::AddImage(shade, {0, 0, 0, 0.6f});
    UiDoc::AddChild(page, std::move(shade));
    UiDoc::AddChild(page, ui.Label("PauseTitle", "Paused", 56, {0.5f, 0.5f}, {600, 90}, {0, 170}));
    const engine::Color green{0.2f, 0.6f, 0.3f, 1}, blue{0.2f, 0.4f, 0.7f, 1}, grey{0.4f, 0.4f, 0.45f, 1};
    // Centres 100 apart and heights of 80 leave gaps of 20: this one spans 10 to 90, the next -90
    // to -10.
    UiDoc::AddChild(page, ui.ButtonObject("resumeBtn", "Resume", {0.5f, 0.5f}, {320, 80}, {0, 50}, green));
    UiDoc::AddChild(page, ui.ButtonObject("restartBtn", "Restart", {0.5f, 0.5f}, {320, 80}, {0, -50}, blue));
    UiDoc::AddChild(page, ui.ButtonObject("homeBtn", "Home", {0.5f, 0.5f}, {320, 80}, {0, -150}, grey));
    Json keys{{"id", ui.NewId()}, {"name", "PauseKeys"}, {"components", Json::array({UiDoc::Component("PauseKeys")})}};
    long tracks[] = {ui.NewId(), ui.NewId()};
    const char* clips[] = {"sounds/level_music_1.wav", "sounds/level_music_2.wav"};
    Json music{{"name", SceneVocabulary::MusicPlayList}, {"children", Json::array()}};
    Json list = Json::array();
    for (int i = 0; i < 2; ++i) {
        music["children"].push_back(Json{
            {"id", tracks[i]},
            {"name", "LevelMusic" + std::to_string(i + 1)},
            {"components",
             Json::array({Json{
                 {"type", "AudioSource"},
                 {"id", UiDoc::CompId(tracks[i], 1)},
                 {"fields", Json{{"clip", clips[i]}, {"loop", true}, {"playOnAwake", false}, {"volume", 0.6}}}}})}});
        // Must repeat the id given to the AudioSource above, or the playlist entry would point at
        // no source.
        list.push_back(UiDoc::Ref(UiDoc::CompId(tracks[i], 1)));
    }
    music["components"] = Json::array({UiDoc::Component("MusicPlayList", Json{{"allSounds", std::move(list)}})});
    return Json::array({std::move(page), std::move(keys), std::move(music)});
}

}  // namespace Halvorn::Track::LevelMenuObjects
