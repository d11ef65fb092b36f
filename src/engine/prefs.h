#pragma once
// The game's persistent preferences: a flat map from string keys to a 32-bit
// integer or a string, kept in one SQLite file and committed on every write.
//
// Kinds: a key holds one kind at a time, and the last write decides it.
// SetInt on a string key turns it into an int key and the reverse. Reading a
// key with the other kind answers as if the key were absent for that kind:
// GetInt on a string key returns the default (or 0), GetString on an int key
// returns the default (or ""). Values are never converted ("42" is not 42).
// HasKey is true for a key of either kind.
//
// Keys and values are arbitrary byte strings (normally UTF-8, embedded NULs
// included); they only ever travel as bound statement parameters.
//
// A store is used from one thread. Other processes may use the same file at
// the same time (the `tramline prefs` command while the game runs): reads
// always go to the file, so their writes show up without reopening.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

enum class PrefKind { Int, String };

struct PrefEntry {
    std::string key;
    PrefKind kind = PrefKind::Int;
    std::int32_t intValue = 0;   // set when kind is Int
    std::string stringValue;     // set when kind is String
};

// "$XDG_DATA_HOME/tramline/prefs.sqlite3" when XDG_DATA_HOME is an absolute
// path, else "$HOME/.local/share/tramline/prefs.sqlite3", else "" (which
// Open turns into a store that is not saved).
std::string DefaultPrefsPath();

// Where a damaged SQLite file is kept: "<path>.corrupt-<stamp>", with a
// counter when that name (or a companion of it) is taken.
std::string AsidePath(const std::string& path);
// Moves the file and its "-wal"/"-shm" companions to `aside`; an error text
// if any of them stays, because a stale WAL next to a fresh database would be
// replayed into it.
std::string MoveAside(const std::string& path, const std::string& aside);

class PreferenceStore {
public:
    // Opens or creates the store at path, creating parent directories. Never
    // fails: a damaged or unreadable file is moved aside to
    // "<path>.corrupt-<UTC yyyymmddThhmmssZ>" (with its -wal and -shm) and a
    // fresh store is started; if no file can be used at all the store lives in
    // memory for this run. Either event is reported once, as a log error and
    // on stderr. An empty path gives an in-memory store.
    static std::unique_ptr<PreferenceStore> Open(const std::string& path);
    // A store that lives in memory for this run, on purpose (tests, tools).
    static std::unique_ptr<PreferenceStore> OpenInMemory();

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    std::int32_t GetInt(const std::string& key) const;
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) const;
    void SetInt(const std::string& key, std::int32_t value);

    std::string GetString(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    void SetString(const std::string& key, const std::string& value);

    bool HasKey(const std::string& key) const;

    // A number that differs from the last answer whenever a value may have
    // changed since: a write through any store of this process moves it at
    // once, a commit by another process once it has been looked for. Looking
    // takes and drops a file lock, so it happens at most once per
    // outsideCheckInterval (at every call when that is zero). A reader that
    // keeps a value reads it again only when this moved. It is never 0, and a
    // store opened in place of another never answers a revision the other gave.
    std::uint64_t Revision() const;
    static constexpr std::chrono::milliseconds kOutsideCheckInterval{100};
    void SetOutsideCheckInterval(std::chrono::steady_clock::duration interval) { outsideCheckInterval_ = interval; }

    // Every entry, sorted by the bytes of the key.
    std::vector<PrefEntry> List() const;

    // Removes every entry. Only the `prefs reset` command does this.
    void ResetAll();

    // The path the store was asked to use, and whether it fell back to memory
    // (writes then last only until the store is closed).
    const std::string& path() const { return path_; }
    bool inMemory() const { return inMemory_; }

private:
    PreferenceStore(std::string path, sqlite3* db, bool inMemory);
    static std::unique_ptr<PreferenceStore> OpenStore(const std::string& path, bool quietInMemory);
    // The entry under key as the getters see it, if there is one.
    bool Read(const std::string& key, PrefEntry& entry) const;
    // Runs a prepared write whose parameters are bound; one commit.
    void Commit(sqlite3_stmt* statement, const std::string& key);

    std::string path_;
    sqlite3* db_ = nullptr;
    bool inMemory_ = false;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* setInt_ = nullptr;
    sqlite3_stmt* setString_ = nullptr;
    sqlite3_stmt* dataVersion_ = nullptr;
    std::chrono::steady_clock::duration outsideCheckInterval_ = kOutsideCheckInterval;
    mutable std::optional<std::chrono::steady_clock::time_point> lastOutsideCheck_;
    mutable std::uint64_t outsideVersion_ = 0;
    mutable bool readFailureReported_ = false;
};

}  // namespace engine

namespace engine {

// The store the game's components read and write at the moment they need a
// value: one per process, installed by the program at start (tests install
// their own). Until one is installed, an in-memory store serves.
class Preferences {
public:
    static void Install(std::unique_ptr<PreferenceStore> store);
    static PreferenceStore& Store();

    static std::int32_t GetInt(const std::string& key) { return Store().GetInt(key); }
    static std::int32_t GetInt(const std::string& key, std::int32_t d) { return Store().GetInt(key, d); }
    static void SetInt(const std::string& key, std::int32_t v) { Store().SetInt(key, v); }
    static std::string GetString(const std::string& key) { return Store().GetString(key); }
    static std::string GetString(const std::string& key, const std::string& d) { return Store().GetString(key, d); }
    static void SetString(const std::string& key, const std::string& v) { Store().SetString(key, v); }
    static bool HasKey(const std::string& key) { return Store().HasKey(key); }
};

}  // namespace engine
