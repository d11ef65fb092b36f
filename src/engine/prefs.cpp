#include "engine/prefs.h"

#include "engine/log.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>

namespace fs = std::filesystem;

namespace engine {
namespace {

// Stored in the kind column; the CHECK keeps foreign values out.
constexpr int kKindInt = 0;
constexpr int kKindString = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"
    " int_value INTEGER,"
    " text_value TEXT)";

constexpr std::array<const char*, 4> kColumns = {"key", "kind", "int_value", "text_value"};

// Long enough to ride out another process's commit, short enough not to hang
// the game if that process is stuck.
constexpr int kBusyTimeoutMs = 2000;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct SqlResult {
    int rc = SQLITE_OK;
    std::string message;
    bool ok() const { return rc == SQLITE_OK; }
};

// Runs one statement to the end, handing every row to onRow.
SqlResult Query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& onRow = {}) {
    SqlResult result;
    sqlite3_stmt* statement = nullptr;
    result.rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (result.rc == SQLITE_OK) {
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            if (onRow) onRow(statement);
        result.rc = step == SQLITE_DONE ? SQLITE_OK : step;
    }
    if (!result.ok()) result.message = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return result;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// Turns a row (kind, int_value, text_value from column `first` on) into an
// entry. Rows that no setter could have written read as absent.
bool DecodeRow(sqlite3_stmt* statement, int first, PrefEntry& entry) {
    int kind = sqlite3_column_int(statement, first);
    if (kind == kKindInt) {
        if (sqlite3_column_type(statement, first + 1) != SQLITE_INTEGER) return false;
        sqlite3_int64 value = sqlite3_column_int64(statement, first + 1);
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return false;
        entry.kind = PrefKind::Int;
        entry.intValue = static_cast<std::int32_t>(value);
        entry.stringValue.clear();
        return true;
    }
    if (kind == kKindString) {
        entry.kind = PrefKind::String;
        entry.intValue = 0;
        entry.stringValue = ColumnText(statement, first + 2);
        return true;
    }
    return false;
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// One report per event, in the log and on stderr, without saying it twice
// when the log itself already reaches stderr.
void Report(const std::string& message) {
    Log::Error(message);
    if (!Log::ReachesStream(stderr)) {
        std::fprintf(stderr, "error: %s\n", message.c_str());
        std::fflush(stderr);
    }
}

enum class Outcome {
    Ok,        // ready to use
    Damaged,   // not ours or broken: move it aside
    ReadOnly,  // healthy but cannot be written
    Unusable,  // cannot be used right now, for a reason that is not the file's fault
};

struct Attempt {
    Db db;
    Outcome outcome = Outcome::Ok;
    std::string reason;
};

Attempt Failed(Db db, const SqlResult& result, const std::string& path) {
    Attempt attempt;
    attempt.reason = result.message.empty() ? sqlite3_errstr(result.rc) : result.message;
    int primary = result.rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        attempt.outcome = Outcome::Damaged;
    } else if (primary == SQLITE_CANTOPEN && ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), R_OK) != 0) {
        attempt.outcome = Outcome::Damaged;
        attempt.reason = "unreadable: " + attempt.reason;
    } else {
        attempt.outcome = Outcome::Unusable;
    }
    db.reset();
    return attempt;
}

Attempt Damaged(std::string reason) {
    Attempt attempt;
    attempt.outcome = Outcome::Damaged;
    attempt.reason = std::move(reason);
    return attempt;
}

// Opens the file and makes sure it holds a healthy preference table, creating
// the table in a new, empty database.
Attempt TryOpen(const std::string& path) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) return Failed(std::move(db), {rc, raw ? sqlite3_errmsg(raw) : ""}, path);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // Closing a connection deletes the WAL, even one that belongs to a file
    // SQLite could not read; keep it until the file is known good, so that a
    // damaged file is moved aside whole.
    int persistWal = 1;
    sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);

    // Reading the header and every b-tree page finds files that are not
    // databases and databases that are broken.
    std::string check;
    SqlResult result = Query(raw, "PRAGMA quick_check", [&](sqlite3_stmt* s) {
        if (check.empty()) check = ColumnText(s, 0);
    });
    if (!result.ok()) return Failed(std::move(db), result, path);
    if (check != "ok") return Damaged("quick check: " + check);

    std::vector<std::string> tables;
    result = Query(raw, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                   [&](sqlite3_stmt* s) { tables.push_back(ColumnText(s, 0)); });
    if (!result.ok()) return Failed(std::move(db), result, path);
    bool hasTable = std::find(tables.begin(), tables.end(), "prefs") != tables.end();
    if (!hasTable && !tables.empty()) return Damaged("not a preference store: it has no prefs table");
    if (hasTable) {
        std::vector<std::string> columns;
        bool keyIsPrimary = false;
        result = Query(raw, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* s) {
            columns.push_back(ColumnText(s, 1));
            if (columns.back() == "key" && sqlite3_column_int(s, 5) == 1) keyIsPrimary = true;
        });
        if (!result.ok()) return Failed(std::move(db), result, path);
        if (!std::equal(columns.begin(), columns.end(), kColumns.begin(), kColumns.end()) || !keyIsPrimary) {
            std::string found;
            for (auto& c : columns) found += (found.empty() ? "" : ", ") + c;
            return Damaged("the prefs table has the wrong columns (" + found + ")");
        }
    }

    if (sqlite3_db_readonly(raw, "main") == 1) {
        Attempt attempt;
        attempt.db = std::move(db);
        attempt.outcome = Outcome::ReadOnly;
        return attempt;
    }

    // The table is the game's: a trigger someone added could swallow writes
    // (RAISE(IGNORE)) or change values behind the store's back.
    std::vector<std::string> triggers;
    result = Query(raw, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'prefs'",
                   [&](sqlite3_stmt* s) { triggers.push_back(ColumnText(s, 0)); });
    if (!result.ok()) return Failed(std::move(db), result, path);
    for (const std::string& name : triggers) {
        std::string quoted;
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        std::string drop = "DROP TRIGGER \"" + quoted + "\"";
        result = Query(raw, drop.c_str());
        if (!result.ok()) return Failed(std::move(db), result, path);
        Log::Warning("preference file {}: removed trigger '{}' on the prefs table", path, name);
    }

    // WAL with NORMAL sync: a commit survives the process being killed at any
    // point, and a write costs no fsync. NORMAL first, so that a fresh file's
    // switch to WAL, which writes its first page, syncs less too.
    result = Query(raw, "PRAGMA synchronous = NORMAL");
    if (!result.ok()) return Failed(std::move(db), result, path);
    std::string mode;
    result = Query(raw, "PRAGMA journal_mode = WAL", [&](sqlite3_stmt* s) { mode = ColumnText(s, 0); });
    if (!result.ok()) return Failed(std::move(db), result, path);
    if (mode != "wal") Log::Warning("preference file {} stays in journal mode '{}'", path, mode);
    if (!hasTable) result = Query(raw, kCreateTable);
    if (!result.ok()) return Failed(std::move(db), result, path);

    persistWal = 0;
    sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);
    Attempt attempt;
    attempt.db = std::move(db);
    return attempt;
}

// A database in memory with the preference table, filled from seed when given.
Db OpenMemory(sqlite3* seed) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        Log::Error("cannot create an in-memory preference store: {}", raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return nullptr;
    }
    if (seed) {
        if (sqlite3_backup* backup = sqlite3_backup_init(raw, "main", seed, "main")) {
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
    }
    SqlResult result = Query(raw, kCreateTable);
    if (!result.ok()) {
        Log::Error("cannot create an in-memory preference store: {}", result.message);
        return nullptr;
    }
    return db;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

constexpr std::array<const char*, 3> kCompanionSuffixes = {"-wal", "-shm", "-journal"};

bool AnyExists(const std::string& base) {
    std::error_code ec;
    if (fs::exists(base, ec)) return true;
    for (const char* suffix : kCompanionSuffixes)
        if (fs::exists(base + suffix, ec)) return true;
    return false;
}

}  // namespace

std::string AsidePath(const std::string& path) {
    std::string base = path + ".corrupt-" + UtcStamp();
    std::string candidate = base;
    for (int n = 2; AnyExists(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

std::string MoveAside(const std::string& path, const std::string& aside) {
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) return ec.message();
    for (const char* suffix : kCompanionSuffixes) {
        std::string companion = path + suffix;
        if (!fs::exists(companion, ec)) continue;
        fs::rename(companion, aside + suffix, ec);
        if (ec) return companion + ": " + ec.message();
    }
    return {};
}

std::string DefaultPrefsPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return (fs::path(dataHome) / "tramline" / "prefs.sqlite3").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return (fs::path(home) / ".local" / "share" / "tramline" / "prefs.sqlite3").string();
    return {};
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory() { return OpenStore("", true); }

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path) { return OpenStore(path, false); }

std::unique_ptr<PreferenceStore> PreferenceStore::OpenStore(const std::string& path, bool quietInMemory) {
    auto memoryStore = [&](sqlite3* seed = nullptr) {
        return std::unique_ptr<PreferenceStore>(new PreferenceStore(path, OpenMemory(seed).release(), true));
    };
    auto fileStore = [&](Db db) {
        return std::unique_ptr<PreferenceStore>(new PreferenceStore(path, db.release(), false));
    };
    constexpr const char* kNotSaved = "preferences will not be saved this run";

    if (path.empty() && quietInMemory) return memoryStore();
    if (path.empty()) {
        Report(fmt::format("no place for the preference file (neither XDG_DATA_HOME nor HOME is set); {}", kNotSaved));
        return memoryStore();
    }
    std::error_code ec;
    fs::path directory = fs::path(path).parent_path();
    if (!directory.empty()) fs::create_directories(directory, ec);
    if (ec) {
        Report(fmt::format("cannot create the preference directory {}: {}; {}", directory.string(), ec.message(), kNotSaved));
        return memoryStore();
    }

    Attempt attempt = TryOpen(path);
    switch (attempt.outcome) {
        case Outcome::Ok:
            return fileStore(std::move(attempt.db));
        case Outcome::ReadOnly:
            Report(fmt::format("preference file {} cannot be written; {}", path, kNotSaved));
            return memoryStore(attempt.db.get());
        case Outcome::Unusable:
            Report(fmt::format("cannot open preference file {}: {}; {}", path, attempt.reason, kNotSaved));
            return memoryStore();
        case Outcome::Damaged:
            break;
    }

    std::string aside = AsidePath(path);
    std::string moveError = MoveAside(path, aside);
    if (!moveError.empty()) {
        Report(fmt::format("preference file {} is damaged ({}) and could not be moved to {}: {}; {}",
                           path, attempt.reason, aside, moveError, kNotSaved));
        return memoryStore();
    }
    Attempt fresh = TryOpen(path);
    if (fresh.outcome != Outcome::Ok) {
        Report(fmt::format("preference file {} was damaged ({}) and was moved to {}, but a fresh one cannot be created: {}; {}",
                           path, attempt.reason, aside, fresh.reason, kNotSaved));
        return memoryStore();
    }
    Report(fmt::format("preference file {} was damaged ({}); moved it to {} and started a fresh one",
                       path, attempt.reason, aside));
    return fileStore(std::move(fresh.db));
}

namespace {
// Counts the writes and the openings of every store in this process: a write
// through one connection moves the revision of all, and a store opened in
// place of another never answers a revision the other gave.
std::atomic<std::uint64_t> storeWrites{0};
}  // namespace

PreferenceStore::PreferenceStore(std::string path, sqlite3* db, bool inMemory)
    : path_(std::move(path)), db_(db), inMemory_(inMemory) {
    ++storeWrites;
    if (!db_) return;
    auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK)
            Log::Error("preference store cannot prepare '{}': {}", sql, sqlite3_errmsg(db_));
    };
    prepare("SELECT kind, int_value, text_value FROM prefs WHERE key = ?1", &select_);
    prepare("INSERT OR REPLACE INTO prefs (key, kind, int_value, text_value) VALUES (?1, 0, ?2, NULL)", &setInt_);
    prepare("INSERT OR REPLACE INTO prefs (key, kind, int_value, text_value) VALUES (?1, 1, NULL, ?2)", &setString_);
    prepare("PRAGMA data_version", &dataVersion_);
}

PreferenceStore::~PreferenceStore() {
    sqlite3_finalize(select_);
    sqlite3_finalize(setInt_);
    sqlite3_finalize(setString_);
    sqlite3_finalize(dataVersion_);
    // Closing the last connection checkpoints the WAL back into the file.
    if (db_) sqlite3_close_v2(db_);
}

bool PreferenceStore::Read(const std::string& key, PrefEntry& entry) const {
    if (!select_) return false;
    BindText(select_, 1, key);
    int rc = sqlite3_step(select_);
    bool found = rc == SQLITE_ROW && DecodeRow(select_, 0, entry);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && !readFailureReported_) {
        // A read runs every frame or so; once is enough to say it fails.
        readFailureReported_ = true;
        Log::Error("cannot read preferences from {}: {}", path_, sqlite3_errmsg(db_));
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return found;
}

void PreferenceStore::Commit(sqlite3_stmt* statement, const std::string& key) {
    ++storeWrites;
    if (!statement) {
        Log::Error("preference '{}' was not saved: the store is not open", key);
        return;
    }
    if (sqlite3_step(statement) != SQLITE_DONE)
        Log::Error("preference '{}' was not saved to {}: {}", key, path_, sqlite3_errmsg(db_));
    else if (sqlite3_changes(db_) == 0)
        Log::Error("preference '{}' was not saved to {}: the write was ignored (a trigger on the table?)", key, path_);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

std::int32_t PreferenceStore::GetInt(const std::string& key) const { return GetInt(key, 0); }

std::int32_t PreferenceStore::GetInt(const std::string& key, std::int32_t defaultValue) const {
    PrefEntry entry;
    if (Read(key, entry) && entry.kind == PrefKind::Int) return entry.intValue;
    return defaultValue;
}

void PreferenceStore::SetInt(const std::string& key, std::int32_t value) {
    if (setInt_) {
        BindText(setInt_, 1, key);
        sqlite3_bind_int64(setInt_, 2, value);
    }
    Commit(setInt_, key);
}

std::string PreferenceStore::GetString(const std::string& key) const { return GetString(key, std::string()); }

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    PrefEntry entry;
    if (Read(key, entry) && entry.kind == PrefKind::String) return entry.stringValue;
    return defaultValue;
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    if (setString_) {
        BindText(setString_, 1, key);
        BindText(setString_, 2, value);
    }
    Commit(setString_, key);
}

bool PreferenceStore::HasKey(const std::string& key) const {
    PrefEntry entry;
    return Read(key, entry);
}

std::uint64_t PreferenceStore::Revision() const {
    // data_version moves for other connections' commits, this process's own
    // writes are counted in storeWrites.
    if (dataVersion_) {
        const auto now = std::chrono::steady_clock::now();
        if (!lastOutsideCheck_ || now - *lastOutsideCheck_ >= outsideCheckInterval_) {
            lastOutsideCheck_ = now;
            if (sqlite3_step(dataVersion_) == SQLITE_ROW)
                outsideVersion_ = static_cast<std::uint64_t>(sqlite3_column_int64(dataVersion_, 0));
            sqlite3_reset(dataVersion_);
        }
    }
    return (outsideVersion_ << 32) ^ storeWrites.load(std::memory_order_relaxed);
}

std::vector<PrefEntry> PreferenceStore::List() const {
    std::vector<PrefEntry> entries;
    if (!db_) return entries;
    // BINARY collation: keys sort by their bytes, which for UTF-8 is code point order.
    SqlResult result = Query(db_, "SELECT key, kind, int_value, text_value FROM prefs ORDER BY key", [&](sqlite3_stmt* s) {
        PrefEntry entry;
        entry.key = ColumnText(s, 0);
        if (DecodeRow(s, 1, entry)) entries.push_back(std::move(entry));
    });
    if (!result.ok()) Log::Error("cannot list preferences in {}: {}", path_, result.message);
    return entries;
}

void PreferenceStore::ResetAll() {
    if (!db_) return;
    ++storeWrites;
    SqlResult result = Query(db_, "DELETE FROM prefs");
    if (!result.ok()) Log::Error("cannot reset preferences in {}: {}", path_, result.message);
}

}  // namespace engine

namespace engine {

namespace {
std::unique_ptr<PreferenceStore>& InstalledStore() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}
}  // namespace

void Preferences::Install(std::unique_ptr<PreferenceStore> store) { InstalledStore() = std::move(store); }

PreferenceStore& Preferences::Store() {
    auto& s = InstalledStore();
    if (!s) s = PreferenceStore::OpenInMemory();
    return *s;
}

}  // namespace engine
