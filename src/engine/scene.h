#pragma once
// Scenes and their loading: the scene list (position 0 the first scene, 1
// "Menu", ...), loads by name or position that take effect after the current
// frame, asynchronous loads with a progress value, objects kept across loads,
// and the scene-loaded notification.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class World;
class GameObject;

class Scene {
public:
    std::string name;
    int buildIndex = -1;
    bool isLoaded = false;
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    friend class SceneManager;
    friend class World;
    World* world_ = nullptr;
};

// A scene load in progress. progress runs 0 .. 0.9 while the scene is read
// and built, and reaches 1 when it is active.
class AsyncOperation {
public:
    float progress = 0.0f;
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    std::function<void()> completed;

private:
    friend class SceneManager;
    bool done_ = false;
    bool failed_ = false;
    std::string error_;
};

// Where a scene's description comes from: a JSON document, from a file or built
// in code (the level builder). Returns nullopt with `error` set on failure.
using SceneSource = std::function<std::optional<nlohmann::json>(std::string* error)>;

class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    // The scene list, by position. Names not in a registered source are read
    // from <assets>/scenes/<name>.json.
    void SetBuildList(std::vector<std::string> names);
    const std::vector<std::string>& buildList() const { return buildList_; }
    void RegisterSource(const std::string& name, SceneSource source);
    void SetAssetRoot(std::string root) { assetRoot_ = std::move(root); }
    const std::string& assetRoot() const { return assetRoot_; }
    bool HasScene(const std::string& name) const;

    // Replaces the active scene after the current frame.
    void LoadScene(const std::string& name);
    void LoadScene(int buildIndex);
    // Reads and builds over the next frames; the scene becomes active when the
    // operation is done.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    // Loads at once (start-up, tools, tests). False with the error logged when
    // the scene could not be read or built; the previous scene stays.
    bool LoadSceneNow(const std::string& name);
    // The same with the scene's description in hand (a caller that built it
    // already, to see whether it builds): its source is not asked again.
    bool LoadSceneNow(const std::string& name, nlohmann::json document);

    Scene* GetActiveScene() { return active_.get(); }
    // The scene new root objects go to: the one being built during a load.
    Scene* buildTarget() { return building_ ? building_ : active_.get(); }
    Scene* persistentScene() { return persistent_.get(); }
    // Called after a scene became active, before its components' Start.
    void AddSceneLoadedListener(std::function<void(Scene&)> listener);

    // Frame loop hook: runs pending loads (after destruction at frame end).
    void ProcessPending();
    bool busy() const { return !pending_.empty(); }

private:
    struct Pending;
    std::optional<nlohmann::json> ReadSource(const std::string& name, std::string* error, std::string* file) const;
    bool Build(Pending& p);
    bool Activate(Pending& p);
    void Fail(Pending& p, const std::string& error);

    World& world_;
    std::vector<std::string> buildList_;
    std::map<std::string, SceneSource> sources_;
    std::string assetRoot_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::unique_ptr<Pending>> pending_;
    std::vector<std::function<void(Scene&)>> loadedListeners_;
    Scene* building_ = nullptr;
};

// The assets folder: $TRAMLINE_ASSETS, else assets/ next to the program's
// folder, else the source tree's.
std::string DefaultAssetRoot();

}  // namespace engine
