/*
 * Provides sign-in, scores and achievements from a local SQLite database and shows them on screens
 * built in code. Authenticate sets authenticated_, which the reports and screens check first. Each
 * write calls Writable() before preparing its statement, because a missing file is only created at
 * the first write; until then an empty in-memory database answers the reads. Results go back
 * through Complete, which posts the callback instead of calling it in place.
 */
#include "engine/localgameservices.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/uifactory.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>

namespace engine {

namespace {

// Fixed-width text with the largest unit first, as in 1970-01-01T00:00:00Z, so sorting it as text
// sorts by time; Scores relies on that. The 20 characters fit the buffer.
std::string UtcNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// A prepared statement that finalises itself.
struct Statement {
    sqlite3_stmt* s = nullptr;
    // On failure s stays null: Row and Run then return false, and finalising null does nothing.
    Statement(sqlite3* db, const char* sql) {
        if (db && sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            Log::Error("game services cannot prepare '{}': {}", sql, sqlite3_errmsg(db));
            s = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Parameters count from 1, columns from 0. SQLITE_TRANSIENT makes SQLite copy the text, so a
    // temporary such as UtcNow() may be passed.
    void Text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    bool Row() { return s && sqlite3_step(s) == SQLITE_ROW; }
    // True only when the statement ran to its end, so it suits statements that return no rows.
    bool Run() { return s && sqlite3_step(s) == SQLITE_DONE; }
    // Valid after Row() returned true. NULL reads as empty, which is how an achievement not yet
    // unlocked shows.
    std::string ColumnText(int i) {
        const auto* t = sqlite3_column_text(s, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
};

}  // namespace

// An empty preference path gives an empty result, which OpenDatabase takes as memory only.
std::string LocalGameServices::PathBeside(const std::string& prefsPath) {
    if (prefsPath.empty()) return {};
    return (std::filesystem::path(prefsPath).parent_path() / "gameservices.sqlite3").string();
}

SignInOutcome LocalGameServices::ParseOutcome(const std::string& setting) {
    if (setting == "refuse") return SignInOutcome::Refuse;
    if (setting == "fail") return SignInOutcome::Fail;
    if (!setting.empty() && setting != "accept")
        Log::Warning("game services: unknown sign-in setting '{}', accepting", setting);
    return SignInOutcome::Accept;
}

LocalGameServices::LocalGameServices(World& world, const std::string& path) : world_(world), path_(path) {
    OpenDatabase(path, true);
}

LocalGameServices::~LocalGameServices() {
    // Destroyed at once, since the close button's listener holds this object's pointer and the
    // screen survives scene loads.
    if (screen_) world_.DestroyImmediate(screen_.get());
    sqlite3_close(db_);
}

void LocalGameServices::OpenDatabase(const std::string& path, bool waitForAWrite) {
    if (!path.empty()) {
        std::error_code error;
        // symlink_status looks at the link itself, so a link whose target is missing counts as
        // present and is not deferred.
        if (waitForAWrite &&
            std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found &&
            TryOpen(":memory:")) {
            fileToMake_ = true;
            return;
        }
        if (TryOpen(path)) return;
        // Not a database, or a damaged one: keep it aside, as the preference
        // store does, and start afresh.
        const std::string aside = AsidePath(path);
        const std::string failed = MoveAside(path, aside);
        Log::Error("game services: {} cannot be used; moved to {}{}", path, aside, failed.empty() ? "" : " (failed: " + failed + ")");
        // Tried again only if the bad file was moved; otherwise the same file would fail again.
        if (failed.empty() && TryOpen(path)) return;
        Log::Error("game services: keeping them in memory for this run");
    }
    inMemory_ = true;
    TryOpen(":memory:");
}

// Replaces the open database, so anything prepared on the old handle must be finished. Opening
// alone does not read the file; creating the tables is what shows whether it is a usable database.
bool LocalGameServices::TryOpen(const std::string& target) {
    sqlite3_close(db_);
    db_ = nullptr;
    if (sqlite3_open_v2(target.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    // Waits up to two seconds for another connection's lock before giving up.
    sqlite3_busy_timeout(db_, 2000);
    // One transaction: a fresh file pays for one commit (and its syncs), not one per table.
    if (!Exec("BEGIN")) return false;
    if (Exec("CREATE TABLE IF NOT EXISTS account (key TEXT PRIMARY KEY, value TEXT)") &&
        Exec("CREATE TABLE IF NOT EXISTS scores (leaderboard TEXT, score INTEGER, date TEXT)") &&
        Exec("CREATE TABLE IF NOT EXISTS achievements (id TEXT PRIMARY KEY, percent REAL, unlocked_at TEXT)") &&
        Exec("COMMIT"))
        return true;
    // Called directly, not through Exec, so a rollback with no open transaction logs no second
    // warning.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Acts once, at the first write. It must run before a Statement is made, as it closes the handle
// the statement would use.
void LocalGameServices::Writable() {
    if (!fileToMake_) return;
    fileToMake_ = false;
    // Nothing was written before, so the empty tables in memory hold nothing to carry over.
    OpenDatabase(path_, false);
}

bool LocalGameServices::Exec(const char* sql) {
    char* message = nullptr;
    // SQLite allocates the message, so it has to be freed with sqlite3_free.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        Log::Warning("game services: '{}' failed: {}", sql, message ? message : "?");
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool LocalGameServices::rememberedAccount() const {
    Statement q(db_, "SELECT value FROM account WHERE key = 'signedIn'");
    return q.Row() && q.ColumnText(0) == "true";
}

void LocalGameServices::RememberAccount() {
    Writable();
    Statement q(db_, "INSERT OR REPLACE INTO account (key, value) VALUES ('signedIn', 'true')");
    q.Run();
}

// Posting means the caller returns before its callback runs, on success and failure alike.
void LocalGameServices::Complete(GameServicesCallback done, bool success) {
    if (!done) return;
    GameServices::Of(world_).Post([done = std::move(done), success] { done(success); });
}

// A Fail setting beats everything. A silent attempt looks only at the remembered account, so
// Refuse does not affect it. A failed attempt leaves an earlier sign-in in place.
void LocalGameServices::Authenticate(bool silent, GameServicesCallback done) {
    bool success = false;
    if (signInOutcome == SignInOutcome::Fail) {
        Log::Warning("game services: sign-in failed (service unavailable)");
    } else if (silent) {
        success = rememberedAccount();
        if (!success) Log::Info("game services: no remembered account for a silent sign-in");
    } else if (signInOutcome == SignInOutcome::Refuse) {
        Log::Info("game services: the player refused to sign in");
    } else {
        success = true;
    }
    if (success) {
        authenticated_ = true;
        RememberAccount();
    }
    if (debugLog_) Log::Info("game services: authenticate silent={} -> {}", silent, success);
    Complete(std::move(done), success);
}

// Each report adds a row, so a leaderboard holds repeated and lower scores too. Without a sign-in
// nothing is written and the callback gets false.
void LocalGameServices::ReportScore(long long score, const std::string& leaderboardId, GameServicesCallback done) {
    bool ok = false;
    if (authenticated_) {
        Writable();
        Statement q(db_, "INSERT INTO scores (leaderboard, score, date) VALUES (?1, ?2, ?3)");
        q.Text(1, leaderboardId);
        sqlite3_bind_int64(q.s, 2, score);
        q.Text(3, UtcNow());
        ok = q.Run();
    }
    Complete(std::move(done), ok);
}

void LocalGameServices::ReportProgress(const std::string& achievementId, double percent, GameServicesCallback done) {
    bool ok = false;
    if (authenticated_) {
        Writable();
        // Progress never goes back, and the first unlock keeps its date.
        Statement q(db_,
                    "INSERT INTO achievements (id, percent, unlocked_at) VALUES (?1, ?2, CASE WHEN ?2 >= 100 THEN ?3 END) "
                    "ON CONFLICT(id) DO UPDATE SET percent = max(percent, excluded.percent), "
                    "unlocked_at = coalesce(unlocked_at, excluded.unlocked_at)");
        // Reports of 40 and then 30 leave 40 with no date; 100 then sets the date, and a second
        // 100 keeps it.
        q.Text(1, achievementId);
        sqlite3_bind_double(q.s, 2, percent);
        q.Text(3, UtcNow());
        ok = q.Run();
    }
    Complete(std::move(done), ok);
}

std::vector<LeaderboardEntry> LocalGameServices::Scores(const std::string& leaderboardId) const {
    std::vector<LeaderboardEntry> out;
    // Equal scores rank by age, the earlier one first.
    Statement q(db_, "SELECT score, date FROM scores WHERE leaderboard = ?1 ORDER BY score DESC, date ASC");
    q.Text(1, leaderboardId);
    while (q.Row()) out.push_back({sqlite3_column_int64(q.s, 0), q.ColumnText(1)});
    return out;
}

std::vector<AchievementProgress> LocalGameServices::Achievements() const {
    std::vector<AchievementProgress> out;
    Statement q(db_, "SELECT id, percent, unlocked_at FROM achievements ORDER BY id");
    while (q.Row()) out.push_back({q.ColumnText(0), sqlite3_column_double(q.s, 1), q.ColumnText(2)});
    return out;
}

void LocalGameServices::ShowLeaderboardUI() {
    if (!authenticated_) {
        Log::Warning("game services: the leaderboard needs a signed-in player");
        return;
    }
    std::vector<std::string> rows;
    int rank = 1;
    for (const auto& entry : Scores(defaultLeaderboard_)) {
        // Ten rows at most; the rank rises as each row is added, so the eleventh entry ends the
        // loop.
        if (rank > 10) break;
        rows.push_back(std::to_string(rank++) + ".  " + std::to_string(entry.score) + "   " + entry.date);
    }
    if (rows.empty()) rows.push_back("No scores yet");
    ShowScreen("leaderboard", "Leaderboard", rows);
}

void LocalGameServices::ShowAchievementsUI() {
    if (!authenticated_) {
        Log::Warning("game services: the achievements need a signed-in player");
        return;
    }
    std::vector<std::string> rows;
    // The percentage is cut, not rounded: 99.9 shows as 99, so 100 does not appear early.
    for (const auto& a : Achievements())
        rows.push_back(a.id + (a.unlockedAt.empty() ? "   " + std::to_string(static_cast<int>(a.percent)) + " %"
                                                    : "   unlocked " + a.unlockedAt));
    if (rows.empty()) rows.push_back("No achievements yet");
    ShowScreen("achievements", "Achievements", rows);
}

void LocalGameServices::ShowScreen(const std::string& kind, const std::string& title,
                                   const std::vector<std::string>& rows) {
    using namespace ui;
    // Only one screen is up at a time; a new one replaces the old.
    if (screen_) world_.Destroy(screen_.get());
    Canvas* canvas = MakeCanvas(world_, kScreenName, 95);
    ScaleAsPopUp(*canvas);
    world_.KeepAcrossLoads(canvas->gameObject());
    screen_ = canvas->gameObject();
    screenKind_ = kind;
    Image* panel = MakePanel(*canvas, "GameServicesPanel", Placement::Fill(), {0.05f, 0.07f, 0.12f, 0.97f});
    MakeText(*panel, "GameServicesTitle", Placement::At({0.5f, 1}, {540, 70}, {0, -20}), title, 40);
    // Rows go down in steps of 44: the first at -110, the second at -154.
    for (std::size_t i = 0; i < rows.size(); ++i)
        MakeText(*panel, "GameServicesRow" + std::to_string(i),
                 Placement::At({0.5f, 1}, {680, 40}, {0, -110 - 44 * static_cast<float>(i)}), rows[i], 20);
    Button* close = MakeButton(*panel, kCloseName, Placement::At({1, 1}, {64, 64}, {-16, -16}), "X",
                               {0.7f, 0.2f, 0.2f, 1});
    // The listener keeps its own reference, so a button destroys the screen it belongs to and not
    // one opened later.
    Ref<GameObject> screen = screen_;
    close->onClick.AddListener([this, screen] {
        if (screen) world_.Destroy(screen.get());
        screenKind_.clear();
    });
    Log::Info("game services: {} screen shown ({} rows)", kind, rows.size());
}

// The kind can outlast a screen that was destroyed elsewhere, so the reference decides.
std::string LocalGameServices::screenShown() const { return screen_ ? screenKind_ : std::string(); }

// While the file waits for its first write this already gives the path, as inMemory_ marks only
// the lasting fallback.
std::string LocalGameServices::Describe() const {
    return "LocalGameServices(" + (inMemory_ ? std::string("memory") : path_) + ")";
}

}  // namespace engine
