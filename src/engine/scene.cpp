/*
 * Loads scenes and swaps them in. A request is a Pending that goes through three steps: ReadSource
 * gets the JSON, Build makes the objects under a new Scene, and Activate destroys the old scene
 * and wakes the new one. LoadScene and LoadSceneAsync only queue, and ProcessPending works from
 * the front, a plain load in one go and an asynchronous one a stage per call; LoadSceneNow takes
 * the same steps at once, past the queue. Reading and building come before the old scene is
 * destroyed, so a failure leaves it in place.
 */
#include "engine/scene.h"

#include "engine/assetpath.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace engine {

// A scene keeps no list of its objects, so each call walks the whole world.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    if (!world_) return out;
    for (GameObject* g : world_->OrderedView())
        if (g->scene() == this && !g->transform()->parent()) out.push_back(g);
    return out;
}

struct SceneManager::Pending {
    std::string name;
    bool async = false;
    int stage = 0;  // 0 requested, 1 read, 2 built
    // Plain loads have one too, though nobody holds it, so that Fail and Activate need not ask
    // which kind they serve.
    std::shared_ptr<AsyncOperation> op = std::make_shared<AsyncOperation>();
    std::optional<Json> document;
    std::string file;  // where the description came from, for messages
    std::unique_ptr<Scene> scene;
    std::vector<GameObject*> roots;
};

SceneManager::SceneManager(World& world) : world_(world), assetRoot_(DefaultAssetRoot()) {
    // Objects made before any load go to this unnamed scene, which the first load destroys like
    // any other.
    active_ = std::make_unique<Scene>();
    active_->name = "";
    active_->world_ = &world;
    active_->isLoaded = true;
    // Activate destroys only the active scene, so what belongs to this one outlives a load.
    persistent_ = std::make_unique<Scene>();
    persistent_->name = "KeepAcrossLoads";
    persistent_->world_ = &world;
    persistent_->isLoaded = true;
}

// Defined here because unique_ptr needs the full Pending to delete it, and the header only
// declares it.
SceneManager::~SceneManager() = default;

void SceneManager::SetBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }

void SceneManager::RegisterSource(const std::string& name, SceneSource source) { sources_[name] = std::move(source); }

bool SceneManager::HasScene(const std::string& name) const {
    // A source counts without being run, so true does not promise that the scene will load.
    if (sources_.count(name)) return true;
    auto path = ResolveAssetPath(assetRoot_, "scenes/" + name + ".json", nullptr);
    std::error_code ec;
    return path && std::filesystem::exists(*path, ec);
}

std::optional<Json> SceneManager::ReadSource(const std::string& name, std::string* error, std::string* file) const {
    auto it = sources_.find(name);
    *file = "scene " + name;
    // A registered source wins over a file of the same name.
    if (it != sources_.end()) return it->second(error);
    auto resolved = ResolveAssetPath(assetRoot_, "scenes/" + name + ".json", error);
    if (!resolved) {
        *error = "scene '" + name + "': " + *error;
        return std::nullopt;
    }
    const std::string& path = *resolved;
    *file = path;
    // With an error code, a path that can't be checked counts as missing instead of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        *error = "no scene named '" + name + "' (looked for " + path + ")";
        return std::nullopt;
    }
    return ParseJsonFile(path, error);
}

// The name is not checked here; a wrong one is logged when the queue reaches it. Two requests in
// one frame both run, and the later scene stays.
void SceneManager::LoadScene(const std::string& name) {
    auto p = std::make_unique<Pending>();
    p->name = name;
    pending_.push_back(std::move(p));
}

void SceneManager::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::Error("no scene at position {} of the scene list", buildIndex);
        return;
    }
    LoadScene(buildList_[static_cast<size_t>(buildIndex)]);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto p = std::make_unique<Pending>();
    p->name = name;
    p->async = true;
    auto op = p->op;
    pending_.push_back(std::move(p));
    return op;
}

bool SceneManager::LoadSceneNow(const std::string& name) {
    Pending p;
    p.name = name;
    std::string error;
    p.document = ReadSource(name, &error, &p.file);
    if (!p.document) {
        Fail(p, error);
        return false;
    }
    return Activate(p);
}

bool SceneManager::LoadSceneNow(const std::string& name, Json document) {
    Pending p;
    p.name = name;
    p.file = "scene " + name;
    p.document = std::move(document);
    return Activate(p);
}

void SceneManager::Fail(Pending& p, const std::string& error) {
    Log::Error("scene '{}' not loaded: {}", p.name, error);
    // A failed load is done as well, so whoever waits on isDone must also look at failed. All
    // three fields are set before the callback so that it sees the final state.
    p.op->failed_ = true;
    p.op->error_ = error;
    p.op->done_ = true;
    if (p.op->completed) p.op->completed();
}

bool SceneManager::Build(Pending& p) {
    auto scene = std::make_unique<Scene>();
    scene->name = p.name;
    scene->world_ = &world_;
    auto it = std::find(buildList_.begin(), buildList_.end(), p.name);
    scene->buildIndex = it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
    // While this is set, buildTarget sends new root objects here and not to the scene still
    // playing. It is cleared before a failed build frees the scene.
    building_ = scene.get();
    BuildResult built = BuildObjects(world_, *p.document, p.file, assetRoot_);
    building_ = nullptr;
    if (!built.ok()) {
        Fail(p, built.error);
        return false;
    }
    p.scene = std::move(scene);
    p.roots = built.roots;
    return true;
}

bool SceneManager::Activate(Pending& p) {
    // A plain load is built here, an asynchronous one already was at stage 1.
    if (!p.scene && !Build(p)) return false;
    world_.DestroyScene(active_.get());
    active_->isLoaded = false;
    active_ = std::move(p.scene);
    active_->isLoaded = true;
    // Set before the objects wake, so that they find the new scene's load time.
    world_.clock().levelLoadTime = world_.clock().time;
    world_.ActivateDormant(p.roots);
    p.op->progress = 1.0f;
    p.op->done_ = true;
    // A listener may add another; the copy keeps the loop valid, and the new one hears of the next
    // load.
    auto listeners = loadedListeners_;
    for (auto& l : listeners) l(*active_);
    if (p.op->completed) p.op->completed();
    return true;
}

void SceneManager::AddSceneLoadedListener(std::function<void(Scene&)> listener) {
    loadedListeners_.push_back(std::move(listener));
}

void SceneManager::ProcessPending() {
    while (!pending_.empty()) {
        // The queue holds pointers, so p stays good when a callback queues another load and the
        // vector grows. That load is taken up in this same call if nothing ahead of it has to
        // wait.
        Pending& p = *pending_.front();
        if (!p.async) {
            std::string error;
            p.document = ReadSource(p.name, &error, &p.file);
            if (p.document)
                Activate(p);
            else
                Fail(p, error);
            pending_.erase(pending_.begin());
            continue;
        }
        // One stage per frame, so that a loading screen sees the progress move.
        if (p.stage == 0) {
            std::string error;
            p.document = ReadSource(p.name, &error, &p.file);
            if (!p.document) {
                Fail(p, error);
                pending_.erase(pending_.begin());
                continue;
            }
            p.stage = 1;
            p.op->progress = 0.3f;
        } else if (p.stage == 1) {
            if (!Build(p)) {
                pending_.erase(pending_.begin());
                continue;
            }
            p.stage = 2;
            p.op->progress = 0.9f;
        } else {
            Activate(p);
            pending_.erase(pending_.begin());
            continue;
        }
        // Reached only after stage 0 or 1: the load stays at the front and later requests wait
        // behind it. Alone, it is read in the first call, built in the second and active in the
        // third.
        break;
    }
}

std::string DefaultAssetRoot() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("TRAMLINE_ASSETS"); env && *env) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // A program at /opt/game/bin/run tries /opt/game/bin/assets, then /opt/game/assets, and
        // takes the first with a scenes folder in it.
        for (auto dir : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets"})
            if (std::filesystem::is_directory(dir / "scenes", ec)) return dir.string();
    }
    return std::string(TRAMLINE_SOURCE_DIR) + "/assets";
}

}  // namespace engine
