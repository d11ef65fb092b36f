/*
 * Turns a short menu description into the full scene document that the engine loads, and builds
 * the loading scene's document without any input. RegisterMenuScenes hands both to the scene
 * manager as sources. For the menu, Read checks the description and fills MenuData, or throws
 * BadField, which BuildMenu turns into an error text; Builder then writes the objects. Builder
 * gives out ids while it makes the objects and keeps those that later parts refer to, so the order
 * in Run matters. Object names, component names and field keys are plain strings that must match
 * the classes which read them.
 */
#include "menu/MenuBuilder.h"

#include "engine/scene.h"
#include "menu/MenuBackdrop.h"
#include "menu/SceneNames.h"
#include "menu/UiDoc.h"
#include "tram/TramCatalog.h"
#include "tram/TramLook.h"

#include <fmt/format.h>

namespace Halvorn::Track::MenuBuilder {

using engine::Color;
using engine::Json;
using engine::Vector2;

namespace {

// Carries the text of a bad field from Read to BuildMenu, which catches it and puts the file name
// in front. It has no base class, so a handler for std::exception would not catch it.
struct BadField {
    std::string message;
};

// One tram of the garage, whether read from the description or taken from the catalogue. The
// default trim stays on trams whose name the catalogue does not have.
struct TramEntry {
    std::string name, title;
    Color color;
    int cost = 0;
    TramShape shape = TramShape::City;
    Color trim{0.93f, 0.88f, 0.74f, 1};
};

// What Read returns after its checks. A tram's index in trams also ties together its model, title,
// icon and cost on the garage page, so the order counts.
struct MenuData {
    std::vector<int> levelScores;
    std::vector<TramEntry> trams;
};

// The message starts with the field's path inside the description, such as trams[2].cost. Being
// noreturn, it lets Read use a value straight after its check.
[[noreturn]] void Fail(const std::string& message) { throw BadField{message}; }

// The garage's trams as the tram catalogue lists them, when the menu data names none.
std::vector<TramEntry> CatalogTrams() {
    std::vector<TramEntry> trams;
    for (const TramCatalogEntry& t : TramCatalog()) {
        // The title comes from the shape, so two catalogue trams of one shape share it; a shape
        // that is neither City nor LowFloor reads Heritage.
        const char* title = t.shape == TramShape::City       ? "City"
                            : t.shape == TramShape::LowFloor ? "Low Floor"
                                                             : "Heritage";
        // Positional: the values follow the field order of TramEntry, with the catalogue's body
        // colour as color and its price as cost.
        trams.push_back({t.name, title, t.body, t.price, t.shape, t.trim});
    }
    return trams;
}

// Takes exactly three parts and sets alpha to 1. [0.2, 0.5, 1] becomes {0.2, 0.5, 1, 1}, while
// [51, 128, 255] fails at its first part, because 51 is above 1.
Color ReadColor(const Json& j, const std::string& path) {
    if (!j.is_array() || j.size() != 3) Fail(path + ": expected [r, g, b]");
    Color c{0, 0, 0, 1};
    float* parts[] = {&c.r, &c.g, &c.b};
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number() || j[i].get<double>() < 0 || j[i].get<double>() > 1) Fail(path + ": each part 0 … 1");
        *parts[i] = j[i].get<float>();
    }
    return c;
}

// Checks and copies the description in one pass and throws at the first bad field, so the caller
// gets complete data or none.
MenuData Read(const Json& d) {
    if (!d.is_object()) Fail("expected an object");
    // An unknown key is refused so that a misspelt one, such as tram for trams, is reported and
    // does not quietly bring in the catalogue.
    for (auto& [key, value] : d.items())
        if (key != "levelScores" && key != "trams") Fail(key + ": unknown field");
    MenuData data;
    if (!d.contains("levelScores") || !d["levelScores"].is_array()) Fail("levelScores: expected an array");
    const Json& scores = d["levelScores"];
    if (scores.size() != static_cast<size_t>(SceneNames::LevelCount))
        Fail(fmt::format("levelScores: expected {} entries, one per level", SceneNames::LevelCount));
    for (size_t i = 0; i < scores.size(); ++i) {
        // The type is tested before the value is read, so 5.0 and a quoted 5 are refused. Reading
        // as long long lets 3000000000 be compared with the limit, where an int could not hold it.
        if (!scores[i].is_number_integer() || scores[i].get<long long>() < 0 || scores[i].get<long long>() > 1000000)
            Fail(fmt::format("levelScores[{}]: expected a whole number 0 … 1000000", i));
        data.levelScores.push_back(scores[i].get<int>());
    }
    // Leaving trams out asks for the catalogue; an empty array does not mean the same and is an
    // error.
    if (!d.contains("trams")) {
        data.trams = CatalogTrams();
        return data;
    }
    if (!d["trams"].is_array() || d["trams"].empty()) Fail("trams: expected a non-empty array");
    for (size_t i = 0; i < d["trams"].size(); ++i) {
        const Json& t = d["trams"][i];
        std::string path = fmt::format("trams[{}]", i);
        if (!t.is_object()) Fail(path + ": expected an object");
        for (auto& [key, value] : t.items())
            if (key != "name" && key != "title" && key != "color" && key != "cost")
                Fail(path + "." + key + ": unknown field");
        TramEntry e;
        if (!t.contains("name") || !t["name"].is_string()) Fail(path + ".name: expected a string");
        e.name = t["name"].get<std::string>();
        // A title that is missing or not a string falls back to the name.
        e.title = t.contains("title") && t["title"].is_string() ? t["title"].get<std::string>() : e.name;
        // Without a colour the tram is mid grey, even when the catalogue knows its name, because
        // the lookup below copies just shape and trim.
        e.color = t.contains("color") ? ReadColor(t["color"], path + ".color") : Color{0.6f, 0.6f, 0.6f, 1};
        if (t.contains("cost")) {
            if (!t["cost"].is_number_integer() || t["cost"].get<long long>() < 0 ||
                t["cost"].get<long long>() > 1000000)
                Fail(path + ".cost: expected a whole number 0 … 1000000");
            e.cost = t["cost"].get<int>();
        }
        // A tram the catalogue knows keeps its body; others take the shapes in turn.
        e.shape = static_cast<TramShape>(i % 3);
        // The name has to match exactly. Unknown trams at positions 0, 1, 2 and 3 get shapes 0, 1,
        // 2 and 0 again; the cast relies on TramShape having a value for each of 0 to 2.
        for (const TramCatalogEntry& c : TramCatalog())
            if (c.name == e.name) e.shape = c.shape, e.trim = c.trim;
        data.trams.push_back(e);
    }
    return data;
}

// Lies over the backdrop on shaded pages; at 0.82 alpha the world still shows through a little.
const Color kPanel{0.08f, 0.1f, 0.16f, 0.82f};
// Pop-ups cover the page under them: its labels must not show through.
const Color kPopUp{0.08f, 0.1f, 0.16f, 0.97f};
const Color kGreen{0.2f, 0.62f, 0.32f, 1};
const Color kBlue{0.2f, 0.42f, 0.75f, 1};
const Color kOrange{0.92f, 0.55f, 0.12f, 1};
const Color kGrey{0.38f, 0.4f, 0.45f, 1};
const Color kRed{0.7f, 0.22f, 0.2f, 1};

// An id of 0 becomes null instead of being dropped, so that positions hold: {4, 0, 9} gives a
// reference, null and a reference. MainMenu's allPages needs this for its slot 5, which has no
// page.
Json Refs(const std::vector<long>& ids) {
    Json list = Json::array();
    for (long id : ids) list.push_back(id ? UiDoc::Ref(id) : Json(nullptr));
    return list;
}

// Writes the menu scene. The member ids start at 0 and are filled by the methods that make the
// objects, for others to refer to later. One Builder serves one Run: a second would append the
// trams to tramIds_ again.
class Builder {
public:
    explicit Builder(const MenuData& data) : data_(data) {}

    // TramDisplay must run before Canvas, whose garage page lists tramIds_, and Menu must come
    // last, because it refers to the sounds, pages and buttons made by the others. A part moved
    // ahead of the one it depends on would write references from ids that are still 0.
    Json Run() {
        Json objects = Json::array();
        menuCameraId_ = ui_.NewId();
        selectionCameraId_ = ui_.NewId();
        objects.push_back(Camera("MenuCamera", menuCameraId_, MenuBackdrop::MenuView(), true));
        // Starts disabled, so the menu camera alone is on until MainMenu::SetCameras swaps them.
        objects.push_back(Camera("SelectionCamera", selectionCameraId_, MenuBackdrop::GarageView(), false));
        objects.push_back(Json{{"name", "Sun"},
                               {"euler", Json::array({50, -30, 0})},
                               {"components", Json::array({UiDoc::Component("Light")})}});
        objects.push_back(MenuBackdrop::Build());
        objects.push_back(TramDisplay());
        objects.push_back(Sounds());
        objects.push_back(
            Json{{"name", "FullScreen"}, {"components", Json::array({UiDoc::Component("FullScreenController")})}});
        objects.push_back(Canvas());
        objects.push_back(Menu());
        return Json{{"objects", std::move(objects)}};
    }

private:
    // Makes a camera object with two components. The Camera itself is written out by hand because
    // MainMenu refers to the component and not to the object, so it needs an id of its own: slot 1
    // of the object's id.
    Json Camera(const char* name, long id, const MenuBackdrop::View& view, bool enabled) {
        Json cam{{"type", "Camera"},
                 {"id", UiDoc::CompId(id, 1)},
                 {"enabled", enabled},
                 {"fields", Json{{"fieldOfView", 50}, {"farClipPlane", MenuBackdrop::FarClip}}}};
        // A portrait window opens the view upwards so that the tram still fits
        // across, but only so far that the backdrop does not bulge at the edges.
        Json fit = UiDoc::Component("FieldOfViewFit",
                                    Json{{"verticalFov", 50}, {"minHorizontalFov", 60}, {"maxVerticalFov", 70}});
        const engine::Vector3 p = view.position;
        // Comes from the view's position and target: the menu view runs from (-5, 1.7, -6) to (-7,
        // 1.7, 30), so its direction is (-2, 0, 36), level and turned slightly towards negative x.
        const engine::Quaternion q = view.Rotation();
        return Json{{"id", id},
                    {"name", name},
                    {"tag", "MainCamera"},
                    {"position", Json::array({p.x, p.y, p.z})},
                    {"rotation", Json::array({q.x, q.y, q.z, q.w})},
                    {"components", Json::array({std::move(cam), std::move(fit)})}};
    }

    // The tram's own procedural body on its bogies, as the levels build it.
    Json TramModel(size_t i) {
        const TramEntry& t = data_.trams[i];
        long id = ui_.NewId();
        // Recorded in the order of data_.trams; the garage page pairs entry i with name, icon and
        // cost i.
        tramIds_.push_back(id);
        Json children = Json::array(), wheelRefs = Json::array();
        // A level's car, 10 m long; its body stops short of the couplings.
        constexpr float kCar = 10.0f;
        // The wheels are bare objects placed for the full 10 m car. They are made before the body
        // because TramLook takes references to their ids, in wheel order.
        for (int w = 0; w < TramLook::kWheelCount; ++w) {
            long wheel = ui_.NewId();
            wheelRefs.push_back(UiDoc::Ref(wheel));
            const engine::Vector3 at = TramLook::WheelPlace(w, kCar);
            children.push_back(Json{{"id", wheel},
                                    {"name", "Wheel" + std::to_string(w)},
                                    {"position", Json::array({at.x, at.y, at.z})}});
        }
        // The body is 10 - 0.4 = 9.6 m long, while the wheel places above use the whole 10 m.
        Json look = UiDoc::Component("TramLook", Json{{"shape", static_cast<int>(t.shape)},
                                                      {"length", kCar - 0.4f},
                                                      {"body", UiDoc::Colour(t.color)},
                                                      {"trim", UiDoc::Colour(t.trim)},
                                                      {"cab", true},
                                                      {"wheels", std::move(wheelRefs)}});
        children.push_back(
            Json{{"name", "Body"}, {"position", Json::array({0, 1.75f, 0})}, {"components", Json::array({std::move(look)})}});
        // The first tram starts active and the rest hidden, because the models have no position of
        // their own and would stand inside one another.
        Json model{{"id", id},
                   {"name", t.name},
                   {"active", i == 0},
                   {"children", std::move(children)}};
        return model;
    }

    // The parent of the tram models starts inactive; MainMenu switches it on with the garage page
    // and off whenever it hides the pages. Both displayId_ and tramIds_ are filled here.
    Json TramDisplay() {
        displayId_ = ui_.NewId();
        Json display{{"id", displayId_}, {"name", "TramDisplay"}, {"active", false}, {"children", Json::array()}};
        for (size_t i = 0; i < data_.trams.size(); ++i) display["children"].push_back(TramModel(i));
        return display;
    }

    // playOnAwake is off because MainMenu decides which source plays, after looking at the saved
    // settings. The component id in slot 1 is the one that Menu refers to.
    Json Source(const char* name, long id, const char* clip, bool loop) {
        return Json{{"id", id},
                    {"name", name},
                    {"components",
                     Json::array({Json{{"type", "AudioSource"},
                                       {"id", UiDoc::CompId(id, 1)},
                                       {"fields", Json{{"clip", clip}, {"loop", loop}, {"playOnAwake", false}}}}})}};
    }

    // The order of musicIds_ is the order of MainMenu::allSounds, where PlaySource picks by index.
    // The menu tune loops and the two result tunes do not. The click sound stays out of that list,
    // so StopAllSounds does not cut it off.
    Json Sounds() {
        for (long& id : musicIds_) id = ui_.NewId();
        clickId_ = ui_.NewId();
        return Json{
            {"name", "MenuSounds"},
            {"children", Json::array({Source("MenuMusic", musicIds_[0], "sounds/menu_music.wav", true),
                                      Source("LevelCompleteMusic", musicIds_[1], "sounds/level_complete.wav", false),
                                      Source("LevelFailedMusic", musicIds_[2], "sounds/level_failed.wav", false),
                                      Source("ButtonSound", clickId_, "sounds/click.wav", false)})}};
    }

    // A routed button: its click goes to the button router under its own name.
    Json Routed(const std::string& name, const std::string& label, Vector2 anchor, Vector2 size, Vector2 pos,
                const Color& c, long id = 0) {
        // The name is what the router receives, so renaming a button changes what its press asks
        // for. Names may repeat: backToMenu stands on three pages, and MenuBackKey sends the same
        // name for them.
        Json b = ui_.ButtonObject(name, label, anchor, size, pos, c, id);
        UiDoc::Add(b, UiDoc::Component("RoutedButton"));
        return b;
    }

    // An empty page that fills its parent, inactive until MainMenu opens it. The menu and garage
    // pages go without the shade, which leaves the backdrop and the tram clear behind them.
    Json Page(const std::string& name, long id, bool shade) {
        Json page = ui_.Fill(name, id);
        page["active"] = false;
        if (shade) UiDoc::AddImage(page, kPanel);
        return page;
    }

    // Builds the component that gets the page's entering objects, grouped by where they come from.
    // Test gathers the left, right and scale groups but not the top one: for the menu page it
    // holds play, levels, settings and more games, and not the title.
    static Json Entrance(const std::vector<long>& fromLeft, const std::vector<long>& fromRight,
                         const std::vector<long>& fromTop, const std::vector<long>& scale) {
        std::vector<long> images;
        for (const auto* group : {&fromLeft, &fromRight, &scale})
            images.insert(images.end(), group->begin(), group->end());
        Json test = Json::array();
        // Unlike Refs this does not turn 0 into null, so the groups must hold real ids.
        for (long id : images) test.push_back(UiDoc::Ref(id));
        return UiDoc::Component("Trackstweener", Json{{"fromLeft_obj", Refs(fromLeft)},
                                                      {"fromRight_obj", Refs(fromRight)},
                                                      {"movefrom_obj", Refs(fromTop)},
                                                      {"scalefrom_obj", Refs(scale)},
                                                      {"Test", test}});
    }

    Json Title(const std::string& name, const std::string& text, long id = 0) {
        return ui_.Label(name, text, 54, {0.5f, 1}, {900, 90}, {0, -100}, id);  // clear of the top-centre banner
    }

    Json MenuPage() {
        // The slot in pageIds_ must equal the page's number in MainMenu::Page, here 0, or MainMenu
        // would open a different page. The play, settings and more games ids go into members
        // because Menu refers to them; the others stay local.
        pageIds_[0] = ui_.NewId();
        Json page = Page("MenuPage", pageIds_[0], false);
        long title = ui_.NewId(), coins = ui_.NewId();
        playId_ = ui_.NewId();
        settingsId_ = ui_.NewId();
        mgId_ = ui_.NewId();
        long levels = ui_.NewId(), lb = ui_.NewId();
        UiDoc::AddChild(page, Title("GameTitle", "TRAMLINE", title));
        // MainMenu::Start replaces the 0 with the saved total.
        Json balance = ui_.Label("CoinText", "0", 34, {1, 1}, {220, 60}, {-140, -50}, coins);
        costTextId_ = coins;
        UiDoc::AddChild(page, ui_.Label("CoinLabel", "Coins", 26, {1, 1}, {160, 40}, {-140, -95}));
        UiDoc::AddChild(page, std::move(balance));
        UiDoc::AddChild(page, Routed("playButton", "PLAY", {0.5f, 0.5f}, {360, 96}, {0, 60}, kGreen, playId_));
        Json levelsBtn = Routed("levelSelectionBtn", "LEVELS", {0.5f, 0.5f}, {360, 80}, {0, -50}, kBlue, levels);
        UiDoc::AddChild(page, std::move(levelsBtn));
        // Not a routed button: MainMenu::Awake attaches its click directly, and a route as well
        // would answer the same press a second time.
        Json settings =
            ui_.ButtonObject("settingsBtn", "SETTINGS", {0.5f, 0.5f}, {260, 70}, {-150, -160}, kGrey, settingsId_);
        UiDoc::AddChild(page, std::move(settings));
        Json mg = ui_.ButtonObject("mgBtn", "MORE GAMES", {0.5f, 0.5f}, {260, 70}, {150, -160}, kGrey, mgId_);
        UiDoc::Add(mg, UiDoc::Component("MoreGames"));
        UiDoc::AddChild(page, std::move(mg));
        Json lbBtn = Routed("lbBtn", "SCORES", {0, 0}, {180, 60}, {120, 60}, kGrey, lb);
        UiDoc::AddChild(page, std::move(lbBtn));
        // ExitPopUp adds its component to this page and returns the overlay, which goes in after
        // the buttons it has to cover.
        UiDoc::AddChild(page, ExitPopUp(page));
        UiDoc::Add(page, Entrance({playId_, levels}, {settingsId_, mgId_}, {title}, {}));
        return page;
    }

    // The component goes on the page and refers to the overlay, the panel and the two answers by
    // id. The caller still has to add the returned overlay to the page, or those references would
    // point at nothing.
    Json ExitPopUp(Json& page) {
        long root = ui_.NewId(), panel = ui_.NewId(), yes = ui_.NewId(), no = ui_.NewId();
        Json exit = ui_.Fill("ExitInNoNet", root);
        UiDoc::AddImage(exit, {0, 0, 0, 0.55f});
        Json box = ui_.Rect("ExitPanel", {0.5f, 0.5f}, {560, 300}, {0, 0}, panel);
        UiDoc::AddImage(box, kPopUp);
        UiDoc::AddChild(box, ui_.Label("ExitText", "Quit the game?", 40, {0.5f, 1}, {500, 70}, {0, -70}));
        UiDoc::AddChild(box, ui_.ButtonObject("YesBtn", "YES", {0.5f, 0}, {180, 70}, {-110, 70}, kRed, yes));
        UiDoc::AddChild(box, ui_.ButtonObject("NoBtn", "NO", {0.5f, 0}, {180, 70}, {110, 70}, kGreen, no));
        UiDoc::AddChild(exit, std::move(box));
        UiDoc::Add(page, UiDoc::Component("ExitPopUp", Json{{"ExitInNoNet", UiDoc::Ref(root)},
                                                            {"PopUp", UiDoc::Ref(panel)},
                                                            {"YesBtn", UiDoc::Ref(yes)},
                                                            {"NoBtn", UiDoc::Ref(no)}}));
        return exit;
    }

    Json LevelSelectionPage() {
        pageIds_[1] = ui_.NewId();
        Json page = Page("LevelSelectionPage", pageIds_[1], true);
        long title = ui_.NewId(), back = ui_.NewId();
        UiDoc::AddChild(page, Title("LevelSelectionTitle", "CHOOSE A LEVEL", title));
        // Buttons 135 apart: every scroll position (627, 213, -184, -591) and
        // the scene's (900) keep the newest open level in the middle five,
        // which a portrait window still shows; the reference width shows nine.
        long prev = ui_.NewId(), next = ui_.NewId();
        // Has no size of its own; the level buttons are placed relative to it, so moving the strip
        // moves them together.
        Json strip = ui_.Rect("LevelStrip", {0.5f, 0.5f}, {0, 0}, {900, 0});
        UiDoc::Add(strip, UiDoc::Component("LevelSelection",
                                           Json{{"prevBtn", UiDoc::Ref(prev)}, {"nextBtn", UiDoc::Ref(next)}}));
        std::vector<long> buttons;
        for (int n = 1; n <= SceneNames::LevelCount; ++n) {
            long id = ui_.NewId(), lock = ui_.NewId();
            buttons.push_back(id);
            // Level n sits at -1300 + 135n in the strip. With the strip at 900, level 1 appears at
            // -1165 + 900 = -265 and level 5 at -625 + 900 = 275. With the strip at 627, levels 3
            // to 7 take nearly the same places, from -268 to 272.
            Json b = ui_.ButtonObject(fmt::format("Level{}Btn", n), std::to_string(n), {0.5f, 0.5f}, {120, 120},
                                      {-1300.0f + 135.0f * static_cast<float>(n), 0}, kOrange, id);
            // Covers the whole button as its child. The mark and the level number both go to
            // LoadCurrentLevel, which also starts the level, so this button is not routed.
            Json lockMark = ui_.Fill("Lock", lock);
            UiDoc::AddImage(lockMark, {0.05f, 0.05f, 0.08f, 0.78f});
            UiDoc::AddChild(lockMark, ui_.Label("LockText", "LOCKED", 20, {0.5f, 0}, {120, 30}, {0, 18}));
            UiDoc::AddChild(b, std::move(lockMark));
            UiDoc::Add(
                b, UiDoc::Component("LoadCurrentLevel", Json{{"currentLevel", n}, {"lockImage", UiDoc::Ref(lock)}}));
            UiDoc::AddChild(strip, std::move(b));
        }
        UiDoc::AddChild(page, ui_.ButtonObject("levelsPrevBtn", "<", {0.5f, 0.5f}, {140, 80}, {-90, -130}, kBlue, prev));
        UiDoc::AddChild(page, ui_.ButtonObject("levelsNextBtn", ">", {0.5f, 0.5f}, {140, 80}, {90, -130}, kBlue, next));
        UiDoc::AddChild(page, std::move(strip));
        // Back from here leads to the garage, hence the name. MenuBackKey::BackButtonOf returns
        // the same string for this page and must change with it.
        Json backBtn = Routed("tramSelectionBtn", "BACK", {0, 0}, {200, 70}, {130, 60}, kGrey, back);
        UiDoc::AddChild(page, std::move(backBtn));
        UiDoc::Add(page, Entrance({back}, {}, {title}, {}));
        return page;
    }

    // Lays out the garage in front of the tram display, with the buying panel over it. The lists
    // made here follow the order of data_.trams, and a new list must do the same, because the
    // component matches them by index.
    Json TramSelectionPage() {
        pageIds_[2] = ui_.NewId();
        Json page = Page("TramSelectionPage", pageIds_[2], false);
        long title = ui_.NewId(), money = ui_.NewId(), buy = ui_.NewId(), patch = ui_.NewId(), coin = ui_.NewId();
        long cost = ui_.NewId(), share = ui_.NewId(), fb = ui_.NewId(), panel = ui_.NewId(), back = ui_.NewId();
        long prev = ui_.NewId(), next = ui_.NewId(), go = ui_.NewId(), watch = ui_.NewId(), watchText = ui_.NewId();
        UiDoc::AddChild(page, Title("GarageTitle", "GARAGE", title));
        UiDoc::AddChild(page, ui_.Label("GarageCoinLabel", "Coins", 26, {1, 1}, {160, 40}, {-140, -95}));
        UiDoc::AddChild(page, ui_.Label("GarageMoneyText", "0", 34, {1, 1}, {220, 60}, {-140, -50}, money));
        std::vector<long> names, icons;
        for (const TramEntry& t : data_.trams) {
            long id = ui_.NewId();
            names.push_back(id);
            // The titles share one spot, so two shown at once would print over each other.
            UiDoc::AddChild(page, ui_.Label(t.name + "Name", t.title, 40, {0.5f, 1}, {600, 60}, {0, -160}, id));
        }
        UiDoc::AddChild(page, ui_.ButtonObject("prevTramBtn", "<", {0, 0.5f}, {110, 110}, {100, 0}, kBlue, prev));
        UiDoc::AddChild(page, ui_.ButtonObject("nextTramBtn", ">", {1, 0.5f}, {110, 110}, {-100, 0}, kBlue, next));
        Json patchObj = ui_.Rect("CostPatch", {0.5f, 0}, {260, 60}, {0, 250}, patch);
        UiDoc::AddImage(patchObj, kPanel);
        Json coinObj = ui_.Rect("CoinIcon", {0, 0.5f}, {40, 40}, {34, 0}, coin);
        UiDoc::AddImage(coinObj, {0.95f, 0.8f, 0.2f, 1});
        UiDoc::AddChild(patchObj, std::move(coinObj));
        UiDoc::AddChild(page, std::move(patchObj));
        // The price text is a child of the page and not of the patch, so hiding the patch alone
        // leaves it in view; the component gets both.
        UiDoc::AddChild(page, ui_.Label("CostText", "Free", 32, {0.5f, 0}, {220, 60}, {20, 250}, cost));
        UiDoc::AddChild(page, ui_.ButtonObject("buyBtn", "BUY", {0.5f, 0}, {240, 80}, {-140, 160}, kOrange, buy));
        UiDoc::AddChild(page, ui_.ButtonObject("continueBtn", "DRIVE", {0.5f, 0}, {240, 80}, {140, 160}, kGreen, go));
        Json shareObj = ui_.ButtonObject("shareBtn", "SHARE", {1, 0}, {160, 60}, {-120, 200}, kBlue, share);
        // Starts hidden, like the icon beside it; TramSelection gets both by id.
        shareObj["active"] = false;
        UiDoc::AddChild(page, std::move(shareObj));
        Json fbObj = ui_.Rect("shareIcon", {1, 0}, {40, 40}, {-220, 200}, fb);
        UiDoc::AddImage(fbObj, kBlue);
        fbObj["active"] = false;
        UiDoc::AddChild(page, std::move(fbObj));
        // The button's own label is empty. WatchToUnlockWeapon is given the separate WatchText
        // instead, which has an id it can be reached by.
        Json watchObj = ui_.ButtonObject("watchToUnlockBtn", "", {1, 0}, {220, 80}, {-140, 60}, kGrey, watch);
        UiDoc::AddChild(watchObj, ui_.Label("WatchText", "", 23, {0.5f, 0.5f}, {210, 70}, {0, 0}, watchText));
        UiDoc::Add(watchObj, UiDoc::Component("WatchToUnlockWeapon",
                                              Json{{"TotalViews", 3}, {"WatchText", UiDoc::Ref(watchText)}}));
        UiDoc::AddChild(page, std::move(watchObj));
        Json backBtn = Routed("tsBackBtn", "BACK", {0, 0}, {200, 70}, {130, 60}, kGrey, back);
        UiDoc::AddChild(page, std::move(backBtn));

        // Starts inactive and goes in as the page's last child, so that it can cover the others.
        Json panelObj = ui_.Fill("BuyPanel", panel);
        panelObj["active"] = false;
        UiDoc::AddImage(panelObj, {0, 0, 0, 0.6f});
        Json box = ui_.Rect("BuyBox", {0.5f, 0.5f}, {620, 360}, {0, 0});
        UiDoc::AddImage(box, kPopUp);
        UiDoc::AddChild(box, ui_.Label("BuyText", "Buy this tram with coins?", 32, {0.5f, 1}, {580, 60}, {0, -50}));
        // One coloured card per tram, at the same spot and hidden at the start; icons keeps their
        // ids in tram order.
        for (const TramEntry& t : data_.trams) {
            long id = ui_.NewId();
            icons.push_back(id);
            Json icon = ui_.Rect(t.name + "Icon", {0.5f, 0.5f}, {420, 90}, {0, 20}, id);
            UiDoc::AddImage(icon, t.color);
            // The tram's name and price on its own colour, dark on a light body.
            const float light = 0.3f * t.color.r + 0.59f * t.color.g + 0.11f * t.color.b;
            Json caption = ui_.Rect(t.name + "IconText", {0.5f, 0.5f}, {400, 80}, {0, 0});
            // A body of {0.9, 0.8, 0.6} gives 0.27 + 0.472 + 0.066 = 0.808, above 0.6, so the text
            // is dark. A body of {0.2, 0.3, 0.6} gives 0.06 + 0.177 + 0.066 = 0.303, so it is
            // white.
            UiDoc::AddText(caption, fmt::format("{}  -  {} coins", t.title, t.cost), 30,
                           light > 0.6f ? Color{0.08f, 0.1f, 0.16f, 1} : Color{1, 1, 1, 1});
            UiDoc::AddChild(icon, std::move(caption));
            icon["active"] = false;
            UiDoc::AddChild(box, std::move(icon));
        }
        // These two buttons get no id, and no field of TramSelection below names them; their
        // object names are the handle that is left, so keep them as they are.
        UiDoc::AddChild(box, ui_.ButtonObject("buyWithCoinsBtn", "BUY", {0.5f, 0}, {220, 70}, {-130, 60}, kGreen));
        UiDoc::AddChild(box, ui_.ButtonObject("closePanelBtn", "CLOSE", {0.5f, 0}, {220, 70}, {130, 60}, kGrey));
        UiDoc::AddChild(panelObj, std::move(box));
        UiDoc::AddChild(page, std::move(panelObj));

        std::vector<int> costs;
        for (const TramEntry& t : data_.trams) costs.push_back(t.cost);
        // Entry i of allTrams, allTramNames, allTramIcons and costs belongs to one tram.
        // TramDisplay filled tramIds_ earlier; if this page were built first, allTrams would be
        // empty.
        UiDoc::Add(page, UiDoc::Component("TramSelection", Json{{"allTrams", Refs(tramIds_)},
                                                                {"allTramNames", Refs(names)},
                                                                {"allTramIcons", Refs(icons)},
                                                                {"costs", costs},
                                                                {"buyBtn", UiDoc::Ref(buy)},
                                                                {"shareBtn", UiDoc::Ref(share)},
                                                                {"fbIcon", UiDoc::Ref(fb)},
                                                                {"coinIcon", UiDoc::Ref(coin)},
                                                                {"costText", UiDoc::Ref(cost)},
                                                                {"totalMoneyTxt", UiDoc::Ref(money)},
                                                                {"costPatch", UiDoc::Ref(patch)},
                                                                {"buyPanel", UiDoc::Ref(panel)}}));
        UiDoc::Add(page, Entrance({prev, back}, {next}, {title}, {}));
        return page;
    }

    // Adds the caption to the page itself but returns the number, which the caller must add. Both
    // share the height y, with the caption at x = -140 and the number at 150.
    Json ResultNumber(Json& page, const std::string& name, const std::string& label, float y, long id) {
        UiDoc::AddChild(page, ui_.Label(name + "Label", label, 30, {0.5f, 0.5f}, {300, 50}, {-140, y}));
        return ui_.Label(name, "0", 36, {0.5f, 0.5f}, {240, 50}, {150, y}, id);
    }

    Json LevelCompletePage() {
        pageIds_[3] = ui_.NewId();
        Json page = Page("LevelCompletePage", pageIds_[3], true);
        long num = ui_.NewId(), score = ui_.NewId(), total = ui_.NewId(), money = ui_.NewId(), left = ui_.NewId();
        long replay = ui_.NewId(), next = ui_.NewId(), video = ui_.NewId(), mg = ui_.NewId(), share = ui_.NewId(),
             home = ui_.NewId();
        // The heading carries an id because LevelComplete receives it as levelNumTxt.
        UiDoc::AddChild(page, Title("LevelNumText", "LEVEL COMPLETE", num));
        UiDoc::AddChild(page, ResultNumber(page, "LevelScoreText", "Reward", 135, score));
        UiDoc::AddChild(page, ResultNumber(page, "TotalScoreText", "Total score", 80, total));
        UiDoc::AddChild(page, ResultNumber(page, "TotalMoneyText", "Coins", 25, money));
        // Added last but placed highest: from the top, the rows stand at 190, 135, 80 and 25.
        UiDoc::AddChild(page, ResultNumber(page, "TimeLeftText", "Time left", 190, left));
        Json r = Routed("replayBtn", "REPLAY", {0.5f, 0.5f}, {220, 80}, {-240, -80}, kBlue, replay);
        Json n = Routed("nextBtn", "NEXT", {0.5f, 0.5f}, {220, 80}, {0, -80}, kGreen, next);
        Json h = Routed("backToMenu", "HOME", {0.5f, 0.5f}, {220, 80}, {240, -80}, kGrey, home);
        UiDoc::AddChild(page, std::move(r));
        UiDoc::AddChild(page, std::move(n));
        UiDoc::AddChild(page, std::move(h));
        // The 100 is typed into the label, so it has to be kept equal to the amount that
        // MainMenu::WatchVideoForReward passes.
        UiDoc::AddChild(page, ui_.ButtonObject("watchVideoBtn", "+100 COINS", {0.5f, 0.5f}, {220, 70}, {-240, -190},
                                               kOrange, video));
        Json mgBtn = ui_.ButtonObject("mgBtn", "MORE GAMES", {0.5f, 0.5f}, {220, 70}, {0, -190}, kGrey, mg);
        UiDoc::Add(mgBtn, UiDoc::Component("MoreGames"));
        UiDoc::AddChild(page, std::move(mgBtn));
        UiDoc::AddChild(page,
                        ui_.ButtonObject("shareBtn", "SHARE", {0.5f, 0.5f}, {220, 70}, {240, -190}, kBlue, share));
        // Read has made sure that levelScores holds one entry per level. This page gets no
        // entrance component, unlike the other five.
        UiDoc::Add(page, UiDoc::Component("LevelComplete", Json{{"levelScoreTxt", UiDoc::Ref(score)},
                                                                {"totalScoreTxt", UiDoc::Ref(total)},
                                                                {"totalMoneyTxt", UiDoc::Ref(money)},
                                                                {"levelNumTxt", UiDoc::Ref(num)},
                                                                {"timeLeftTxt", UiDoc::Ref(left)},
                                                                {"levelScores", data_.levelScores},
                                                                {"replyBtn", UiDoc::Ref(replay)},
                                                                {"nextBtn", UiDoc::Ref(next)},
                                                                {"watchVideoBtn", UiDoc::Ref(video)},
                                                                {"mgBtn", UiDoc::Ref(mg)},
                                                                {"shareBtn", UiDoc::Ref(share)},
                                                                {"homeBtn", UiDoc::Ref(home)}}));
        return page;
    }

    Json LevelFailedPage() {
        pageIds_[4] = ui_.NewId();
        Json page = Page("LevelFailedPage", pageIds_[4], true);
        long title = ui_.NewId(), level = ui_.NewId(), retry = ui_.NewId(), home = ui_.NewId(), reason = ui_.NewId();
        UiDoc::AddChild(page, Title("LevelFailedTitle", "LEVEL FAILED", title));
        UiDoc::AddChild(page, ui_.Label("LevelDisplayText", "Level", 40, {0.5f, 0.5f}, {400, 60}, {0, 120}, level));
        // Left empty here; LevelFailed receives it as reasonTxt.
        UiDoc::AddChild(page, ui_.Label("FailReasonText", "", 32, {0.5f, 0.5f}, {600, 50}, {0, 60}, reason));
        // Routed as retry, whereas the level-complete page uses replayBtn, so the router has to
        // know both names.
        Json r = Routed("retry", "RETRY", {0.5f, 0.5f}, {260, 90}, {-150, -40}, kGreen, retry);
        Json h = Routed("backToMenu", "HOME", {0.5f, 0.5f}, {260, 90}, {150, -40}, kGrey, home);
        UiDoc::AddChild(page, std::move(r));
        UiDoc::AddChild(page, std::move(h));
        UiDoc::Add(page, UiDoc::Component("LevelFailed", Json{{"levelDisplayTxt", UiDoc::Ref(level)},
                                                              {"reasonTxt", UiDoc::Ref(reason)}}));
        UiDoc::Add(page, Entrance({retry}, {home}, {title}, {}));
        return page;
    }

    // Adds the caption to the page and returns the switch for the caller to add. It is drawn as
    // on, with the green colour, the switch_on sprite and the word ON, whatever the saved setting
    // is.
    Json Switch(Json& page, const std::string& name, const std::string& label, float y, long id) {
        UiDoc::AddChild(page, ui_.Label(name + "Label", label, 34, {0.5f, 0.5f}, {300, 60}, {-130, y}));
        Json s = ui_.Rect(name, {0.5f, 0.5f}, {160, 70}, {130, y}, id);
        // Settings refers to the switch's Image, which therefore carries an id.
        UiDoc::Add(s, Json{{"type", "Image"},
                           {"id", UiDoc::CompId(id, 1)},
                           {"fields", Json{{"color", UiDoc::Colour(kGreen)}, {"sprite", "switch_on"}}}});
        UiDoc::Add(s, UiDoc::Component("Button"));
        Json text = ui_.Fill("Text");
        UiDoc::AddText(text, "ON", 28);
        UiDoc::AddChild(s, std::move(text));
        return s;
    }

    Json SettingsPage() {
        // Slot 6, not 5, to agree with MainMenu::SettingsPage. Slot 5 stays 0 and reaches MainMenu
        // as null.
        pageIds_[6] = ui_.NewId();
        Json page = Page("SettingsPage", pageIds_[6], true);
        long title = ui_.NewId(), music = ui_.NewId(), sound = ui_.NewId(), back = ui_.NewId();
        UiDoc::AddChild(page, Title("SettingsTitle", "SETTINGS", title));
        UiDoc::AddChild(page, Switch(page, "musicBtn", "Music", 110, music));
        UiDoc::AddChild(page, Switch(page, "soundBtn", "Sounds", 20, sound));
        UiDoc::AddChild(page,
                        ui_.ButtonObject("privacyBtn", "PRIVACY POLICY", {0.5f, 0.5f}, {320, 64}, {-180, -110}, kGrey));
        UiDoc::AddChild(page,
                        ui_.ButtonObject("termsBtn", "TERMS OF USE", {0.5f, 0.5f}, {320, 64}, {180, -110}, kGrey));
        Json b = Routed("backToMenu", "BACK", {0, 0}, {200, 70}, {130, 60}, kGrey, back);
        UiDoc::AddChild(page, std::move(b));
        // Refers to the Images through slot 1, the id that Switch gave them, and not to the switch
        // objects.
        UiDoc::Add(page, UiDoc::Component("Settings", Json{{"musicOnBtn", UiDoc::Ref(UiDoc::CompId(music, 1))},
                                                           {"soundOnBtn", UiDoc::Ref(UiDoc::CompId(sound, 1))}}));
        // The switches go into the scale group, so Test holds back, music and sound.
        UiDoc::Add(page, Entrance({}, {back}, {title}, {music, sound}));
        return page;
    }

    Json Canvas() {
        Json canvas = ui_.Canvas("MenuCanvas", 0);
        // The router and the back key share this object, because MenuBackKey looks for
        // CanvasEvents on its own object.
        UiDoc::Add(canvas, UiDoc::Component("CanvasEvents"));
        UiDoc::Add(canvas, UiDoc::Component("MenuBackKey"));
        // The order of these calls does not number the pages; the slots of pageIds_ do.
        UiDoc::AddChild(canvas, MenuPage());
        UiDoc::AddChild(canvas, LevelSelectionPage());
        UiDoc::AddChild(canvas, TramSelectionPage());
        UiDoc::AddChild(canvas, LevelCompletePage());
        UiDoc::AddChild(canvas, LevelFailedPage());
        UiDoc::AddChild(canvas, SettingsPage());
        return canvas;
    }

    // Writes the object that ties the scene together; its keys are the field names that MainMenu
    // registers. The ids it uses must have been set by the other methods before it runs.
    Json Menu() {
        // The whole array is copied, gap included, so that a page's place in allPages equals its
        // number.
        std::vector<long> pages(pageIds_, pageIds_ + 7);
        Json sounds = Json::array();
        // Sounds and cameras are referred to by component id, in slot 1, but pages and buttons by
        // object id.
        for (long id : musicIds_) sounds.push_back(UiDoc::Ref(UiDoc::CompId(id, 1)));
        return Json{
            {"name", "MainMenu"},
            {"components", Json::array({UiDoc::Component(
                               "MainMenu", Json{{"menuCamera", UiDoc::Ref(UiDoc::CompId(menuCameraId_, 1))},
                                                {"SelectionCamera", UiDoc::Ref(UiDoc::CompId(selectionCameraId_, 1))},
                                                {"costText", UiDoc::Ref(costTextId_)},
                                                {"allSounds", std::move(sounds)},
                                                {"btnSnd", UiDoc::Ref(UiDoc::CompId(clickId_, 1))},
                                                {"allPages", Refs(pages)},
                                                {"tramSelectionObjects", UiDoc::Ref(displayId_)},
                                                {"playBtn", UiDoc::Ref(playId_)},
                                                {"settingsBtn", UiDoc::Ref(settingsId_)},
                                                {"mgBtn", UiDoc::Ref(mgId_)}})})}};
    }

    // Held by reference, so the data must outlive the Builder.
    const MenuData& data_;
    // Hands out the ids for the whole scene, so that the parts draw on one source and do not
    // clash.
    UiDoc ui_;
    long menuCameraId_ = 0, selectionCameraId_ = 0, displayId_ = 0, clickId_ = 0, costTextId_ = 0;
    long playId_ = 0, settingsId_ = 0, mgId_ = 0;
    long musicIds_[3] = {0, 0, 0};
    // Indexed by MainMenu::Page. A page number above 6 needs a larger array here and a larger
    // count in Menu.
    long pageIds_[7] = {0, 0, 0, 0, 0, 0, 0};
    std::vector<long> tramIds_;
};

}  // namespace

// Returns the scene or, on bad input, nullopt with the reason in *error, which must therefore not
// be null. A bad fourth score is reported as the file name, then levelScores[3], then what was
// expected. Errors thrown by the Json library itself are reported in the same way.
std::optional<Json> BuildMenu(const Json& description, const std::string& file, std::string* error) {
    try {
        MenuData data = Read(description);
        return Builder(data).Run();
    } catch (const BadField& bad) {
        *error = file + ": " + bad.message;
    } catch (const Json::exception& e) {
        *error = file + ": " + e.what();
    }
    return std::nullopt;
}

// Builds the loading screen from fixed values with the same helpers. A bar, a slider and a text
// show one progress, and the Loading component on the canvas gets references to these three.
Json BuildLoading() {
    UiDoc ui;
    long bar = ui.NewId(), text = ui.NewId(), slider = ui.NewId(), fill = ui.NewId();
    Json canvas = ui.Canvas("LoadingCanvas", 0);
    Json back = ui.Fill("LoadingBackground");
    UiDoc::AddImage(back, {0.07f, 0.09f, 0.14f, 1});
    UiDoc::AddChild(canvas, std::move(back));
    UiDoc::AddChild(canvas, ui.Label("LoadingTitle", "LOADING", 52, {0.5f, 0.5f}, {600, 80}, {0, 120}));
    // The bar inside is 800 by 28 in a frame of 820 by 44, which leaves a border of 10 at the
    // sides and 8 above and below.
    Json frame = ui.Rect("ProgressFrame", {0.5f, 0.5f}, {820, 44}, {0, 0});
    UiDoc::AddImage(frame, {0.2f, 0.22f, 0.28f, 1});
    Json barObj = ui.Rect("ProgressBar", {0.5f, 0.5f}, {800, 28}, {0, 0}, bar);
    // Starts empty; Loading::ShowProgress then sets fillAmount to a value from 0 to 1.
    UiDoc::Add(barObj, UiDoc::Component("Image", Json{{"color", UiDoc::Colour({0.95f, 0.6f, 0.15f, 1})},
                                                      {"type", 3},
                                                      {"fillMethod", 0},
                                                      {"fillAmount", 0}}));
    // Marks the component added last, so it must directly follow the Add above. With another
    // component added in between, that one would get the id and Loading's fillBar would point at
    // it.
    barObj["components"].back()["id"] = UiDoc::CompId(bar, 1);
    UiDoc::AddChild(frame, std::move(barObj));
    UiDoc::AddChild(canvas, std::move(frame));
    Json sliderObj = ui.Rect("ProgressSlider", {0.5f, 0.5f}, {400, 12}, {0, -60}, slider);
    Json fillObj = ui.Fill("Fill", fill);
    UiDoc::AddImage(fillObj, {0.5f, 0.7f, 0.9f, 1});
    UiDoc::AddChild(sliderObj, std::move(fillObj));
    // Written out by hand so that it carries an id. It is not interactable, since it displays
    // progress and takes no input. Its fillRect refers to slot 0 of the fill object, whereas
    // Loading refers to slot 1 of the bar and of the slider.
    UiDoc::Add(sliderObj,
               Json{{"type", "Slider"},
                    {"id", UiDoc::CompId(slider, 1)},
                    {"fields", Json{{"interactable", false}, {"fillRect", UiDoc::Ref(UiDoc::CompId(fill, 0))}}}});
    UiDoc::AddChild(canvas, std::move(sliderObj));
    // The same text that Loading::PercentText gives for p = 0.
    UiDoc::AddChild(canvas, ui.Label("ProgressText", "0%", 36, {0.5f, 0.5f}, {200, 50}, {0, -110}, text));
    UiDoc::Add(canvas, UiDoc::Component("Loading", Json{{"fillBar", UiDoc::Ref(UiDoc::CompId(bar, 1))},
                                                        {"slider", UiDoc::Ref(UiDoc::CompId(slider, 1))},
                                                        {"progressTxt", UiDoc::Ref(text)}}));
    Json music{
        {"name", "LoadingMusic"},
        {"components",
         Json::array({UiDoc::Component("AudioSource",
                                       Json{{"clip", "sounds/menu_music.wav"}, {"loop", true}, {"playOnAwake", false}}),
                      UiDoc::Component("MusicBgCheck")})}};
    Json camera{{"name", "LoadingCamera"},
                {"tag", "MainCamera"},
                {"components", Json::array({UiDoc::Component("Camera", Json{{"clearFlags", 2}})})}};
    return Json{{"objects", Json::array({std::move(camera), std::move(canvas), std::move(music)})}};
}

// Registers how to make the two scenes without making them yet. The menu file is read inside its
// source function, each time that function is called.
void RegisterMenuScenes(engine::SceneManager& scenes) {
    std::string path = scenes.assetRoot() + "/menu/Menu.json";
    // The path is captured by value because the function is kept and can run after this one has
    // returned.
    scenes.RegisterSource(SceneNames::Menu, [path](std::string* error) -> std::optional<Json> {
        auto doc = engine::ParseJsonFile(path, error);
        // Without a document there is nothing to build; ParseJsonFile was handed error to say why.
        if (!doc) return std::nullopt;
        return BuildMenu(*doc, path, error);
    });
    // Reads no description and does not fail on one, so the error argument goes unused.
    scenes.RegisterSource(SceneNames::Loading, [](std::string*) -> std::optional<Json> { return BuildLoading(); });
}

}  // namespace Halvorn::Track::MenuBuilder
