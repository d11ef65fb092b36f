/*
 * Exercises a preference store kept in an SQLite file, and the command-line front end over it,
 * against real files in a fresh temporary directory for each fixture test. The tests write through
 * one store, then look at the result from elsewhere: a reopened store, a plain SQLite connection,
 * or a second run of this same binary. A run whose environment names a job does that job and exits
 * during static initialisation, while a normal run goes on to the tests. Opening a store is what
 * triggers recovery and its messages, so log capture starts before the open whose messages are
 * checked. The command tests inherit the same directory and path, so stores opened by a test and
 * commands it runs see one file.
 */
#include "engine/log.h"
#include "engine/prefs.h"
#include "tramline/PrefsCommand.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <optional>
#include <regex>
#include <sstream>

// POSIX leaves this declaration to the program. SpawnChild walks the list to build the child's
// environment.
extern char** environ;

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The tests that need a second process run this binary again. The job is
// picked from the environment by a static initialiser, before GoogleTest
// starts, so the child shares no SQLite state with its parent.
constexpr const char* kChildJobVar = "TRAMLINE_PREFS_TEST_CHILD";
// All three variable names share the TRAMLINE_PREFS_TEST_ prefix, which SpawnChild relies on to
// strip inherited copies. A new variable must keep that prefix.
constexpr const char* kChildPathVar = "TRAMLINE_PREFS_TEST_PATH";
constexpr const char* kChildPrefixVar = "TRAMLINE_PREFS_TEST_PREFIX";

// The result becomes the process exit status, so each way to fail has its own number: 10 for no
// path, 11 for a store that is not on disk, 12 for a failed report, 13 for an unknown job. The
// store is a local, so it is destroyed before the caller ends the process.
int RunChildJob(const std::string& job) {
    const char* path = std::getenv(kChildPathVar);
    if (!path) return 10;
    auto store = PreferenceStore::Open(path);
    // An in-memory store would accept the writes without the parent ever seeing them, so this
    // counts as a failure rather than a degraded success.
    if (store->inMemory()) return 11;
    if (job == "write") {
        store->SetInt("child.int", -7);
        store->SetString("child.text", "written by the child \u2713");
        store->SetInt("shared", 2);
        return 0;
    }
    if (job == "burst") {
        // Writes prefix+i = i and reports i on stdout once SetInt has returned,
        // until it is killed.
        const char* prefix = std::getenv(kChildPrefixVar);
        // The bound just ends the loop if no kill arrives; the tests stop the writer within a few
        // thousand steps.
        for (std::int32_t i = 0; i < 10'000'000; ++i) {
            store->SetInt(std::string(prefix ? prefix : "") + std::to_string(i), i);
            // A raw write skips stdio buffering, so a report is in the pipe as soon as this
            // returns and survives the SIGKILL. The index goes out in native byte order, which
            // suits a reader on the same machine.
            if (::write(STDOUT_FILENO, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) return 12;
        }
        return 0;
    }
    return 13;
}

// Placed above the damage table and the tests because dynamic initialisers within one file run
// from top to bottom. _Exit skips atexit handlers and static destructors, which would otherwise
// run in a half-initialised process. The value itself carries no information.
[[maybe_unused]] const bool kRanChildJob = [] {
    if (const char* job = std::getenv(kChildJobVar)) std::_Exit(RunChildJob(job));
    return false;
}();

struct Child {
    // Stays -1 when the process could not be started; callers must test for that before waiting or
    // sending a signal.
    pid_t pid = -1;
    int output = -1;   // the child's stdout
};

// Starts this executable again with the job, path and prefix in its environment and its stdout
// connected to a pipe. After a successful start the caller owns both the process and the read end,
// and must hand the result to WaitFor to reap one and close the other.
Child SpawnChild(const std::string& job, const std::string& path, const std::string& prefix = "") {
    Child child;
    int fds[2];
    // Close-on-exec keeps both original pipe ends out of the new program, which needs just the
    // duplicate placed on its stdout.
    if (::pipe2(fds, O_CLOEXEC) != 0) return child;

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Inherited test variables are dropped so the ones appended below are the sole entries
        // with those names; with duplicates, which one getenv finds would depend on order.
        if (entry.starts_with("TRAMLINE_PREFS_TEST_")) continue;
        env.push_back(entry);
    }
    env.push_back(std::string(kChildJobVar) + "=" + job);
    env.push_back(std::string(kChildPathVar) + "=" + path);
    env.push_back(std::string(kChildPrefixVar) + "=" + prefix);
    // These pointers refer into the strings held by env, so env must be complete before this loop
    // and must outlive the spawn call. Adding an entry later could move the strings and leave the
    // pointers dangling.
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Resolves the running binary through Linux's /proc, so it works whatever directory or name
    // the tests were started with.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The descriptor made by dup2 does not inherit close-on-exec, so it stays open across the exec
    // and becomes the child's stdout.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (::posix_spawn(&child.pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end has to be closed by now. If it stayed open, reading would never reach
    // end of file after the child's death, because a writer would still exist.
    child.output = fds[0];
    return child;
}

// Waits first and closes the pipe afterwards, so the child must be finishing on its own or already
// killed. A child still filling the pipe could block on a full buffer and never exit.
int WaitFor(Child& child) {
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.output);
    return status;
}

// Runs a burst writer, kills it with SIGKILL once it has reported index
// `killAt`, and returns the last index it reported before dying (-1 if none).
std::int32_t KillDuringBurst(const std::string& path, const std::string& prefix, std::int32_t killAt) {
    Child child = SpawnChild("burst", path, prefix);
    // The -1 returned here is below any kill index, so the caller's own check on the result fails
    // too.
    if (child.pid < 0) {
        ADD_FAILURE() << "cannot start the writer";
        return -1;
    }
    std::string pending;
    std::int32_t last = -1;
    bool killed = false;
    char chunk[4096];
    for (;;) {
        pollfd ready{child.output, POLLIN, 0};
        // Only a guard against a writer that hangs; nothing is timed.
        if (::poll(&ready, 1, 30'000) <= 0) break;
        ssize_t n = ::read(child.output, chunk, sizeof chunk);
        if (n <= 0) break;   // end of file: the writer is gone
        pending.append(chunk, static_cast<std::size_t>(n));
        // A read may end in the middle of an index, so only complete ones are decoded and the rest
        // waits for the next read. With 10 bytes pending, 2 indexes are taken and 2 bytes are
        // kept.
        std::size_t whole = pending.size() / sizeof(std::int32_t);
        for (std::size_t i = 0; i < whole; ++i) {
            std::int32_t index;
            // Copying avoids an unaligned access, since the character buffer gives no alignment
            // promise for an integer.
            std::memcpy(&index, pending.data() + i * sizeof index, sizeof index);
            // Because the reports must run 0, 1, 2 and so on without gaps, the single number in
            // `last` stands for the whole range from 0 up to it.
            EXPECT_EQ(index, last + 1) << "reports out of order";
            last = index;
        }
        pending.erase(0, whole * sizeof(std::int32_t));
        // The loop goes on after the kill until end of file, so reports already waiting in the
        // pipe still count. The result can therefore be larger than `killAt`.
        if (!killed && last >= killAt) {
            ::kill(child.pid, SIGKILL);
            killed = true;
        }
    }
    // Reached without a kill if the poll gave up or the writer ended early. The child has not been
    // waited for yet, so its pid cannot have been reused. Signalling one that has already exited
    // changes nothing, and the status check below then reports the early exit.
    if (!killed) ::kill(child.pid, SIGKILL);
    int status = WaitFor(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer status " << status;
    return last;
}

// Runs one statement on a plain SQLite connection; the first column of every row.
std::vector<std::string> RawQuery(const std::string& path, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        // SQLite usually hands back a connection even when opening fails, and it still has to be
        // closed; closing a null one does nothing.
        sqlite3_close(db);
        return rows;
    }
    char* error = nullptr;
    auto collect = [](void* out, int columns, char** values, char**) {
        // SQL NULL arrives as a null pointer, which std::string cannot be built from, so it is
        // recorded as the text NULL.
        if (columns > 0) static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "NULL");
        return 0;
    };
    if (sqlite3_exec(db, sql.c_str(), collect, &rows, &error) != SQLITE_OK) {
        // A failure becomes an extra row starting with "error", after any rows collected before
        // it. Callers that care must look for it, as MakeSqlite does; the others get no test
        // failure from here.
        rows.push_back(std::string("error: ") + (error ? error : "?"));
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return rows;
}

// SQLite answers with the single row "ok" for a sound database and with one row per problem
// otherwise. Joining them puts the whole diagnosis into the failure message.
std::string IntegrityCheck(const std::string& path) {
    auto rows = RawQuery(path, "PRAGMA integrity_check");
    std::string all;
    for (auto& row : rows) all += (all.empty() ? "" : "; ") + row;
    return all;
}

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened yields an
// empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the missing parent directories and replaces any earlier content. The stream is a
// temporary, so the bytes are flushed and the file closed when the statement ends.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that no file format starts with, the same on every run.
std::string Garbage(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) {
        // A linear congruential step in wrapping 32-bit unsigned arithmetic, so a seed gives the
        // same bytes on each platform. The top byte is used because the low bits of such a
        // generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Counts matches that do not overlap, as the search resumes after the end of each hit: "aaaa"
// holds "aa" 2 times. `part` must not be empty, or the search position would not move forward.
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Returns copies, so the result stays as it was when later calls log more lines or the capture is
// cleared.
std::vector<LogLine> ErrorLines(CaptureLogSink& capture) {
    std::vector<LogLine> errors;
    for (auto& line : capture.lines)
        if (line.level == LogLevel::Error) errors.push_back(line);
    return errors;
}

class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing X characters in place, which is why the pattern is a
        // mutable string that afterwards holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "tramline-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // One level that does not exist yet: Open creates it.
        path_ = (dir_ / "save" / "prefs.sqlite3").string();
    }
    void TearDown() override {
        std::error_code ec;
        // Gives the owner access to the top directory again in case a test took it away, since its
        // entries could not be removed otherwise. Errors go into `ec`, so cleanup never throws out
        // of a test.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Files next to the store named like a moved-aside copy.
    std::vector<std::string> AsideNames() const {
        // A missing directory leaves the iterator at its end and gives an empty list. Sorting
        // matters to callers: a base name is a prefix of its "-shm" and "-wal" companions, so it
        // comes first.
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& entry : fs::directory_iterator(fs::path(path_).parent_path(), ec))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(Prefs, ValuesSurviveReopening) {
    // Keys and values that would break if they were pasted into SQL, cut at a NUL byte or treated
    // as ASCII. "nul" and "nul\0inside" would become one key if cut at the NUL, and the second
    // value would replace the first.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"", "the empty key"},
        {"player.name", "Ana"},
        {"quote'\"", "it's \"quoted\""},
        {"'; DROP TABLE prefs; --", "?1 :a @b $c %s"},
        {"\u043a\u043b\u044e\u0447", "\u0437\u043d\u0430\u0447\u0435\u043d\u0438\u0435"},
        {"\U0001F68B tram", "\U0001F6A6 signal"},
        {"nul", "short"},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
        {"empty", ""},
        {"long", std::string(100'000, 'x')},
    };
    {
        auto store = PreferenceStore::Open(path_);
        ASSERT_FALSE(store->inMemory());
        for (auto& [key, value] : strings) store->SetString(key, value);
        store->SetInt("level.unlocked", 12);
        store->SetInt("level.unlocked", 13);   // the last write wins
        store->SetInt("coins", -250);
    }
    auto store = PreferenceStore::Open(path_);
    ASSERT_FALSE(store->inMemory());
    for (auto& [key, value] : strings) {
        EXPECT_TRUE(store->HasKey(key)) << key;
        EXPECT_EQ(store->GetString(key, "absent"), value) << key;
    }
    EXPECT_EQ(store->GetInt("level.unlocked"), 13);
    EXPECT_EQ(store->GetInt("coins"), -250);
    // The repeated write to one int key must leave a single row: 10 string keys plus 2 int keys
    // make 12 entries.
    EXPECT_EQ(store->List().size(), strings.size() + 2);
    store.reset();
    // WAL mode is recorded in the database file, so a plain connection opened after the store has
    // closed can still see it.
    EXPECT_EQ(RawQuery(path_, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

TEST_F(Prefs, AnotherProcessWritesReachOpenAndNewStores) {
    auto store = PreferenceStore::Open(path_);
    // Written as a string here and then as an int by the child, so the checks below also prove
    // that a change of kind crosses processes.
    store->SetString("shared", "parent");

    Child child = SpawnChild("write", path_);
    ASSERT_GT(child.pid, 0);
    int status = WaitFor(child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // Takes the store as a parameter so the same expectations run against the connection that was
    // open throughout and against a new one.
    auto check = [](const PreferenceStore& s) {
        EXPECT_EQ(s.GetInt("child.int"), -7);
        EXPECT_EQ(s.GetString("child.text"), "written by the child \u2713");
        EXPECT_EQ(s.GetInt("shared", -1), 2);
        EXPECT_EQ(s.GetString("shared", "not a string"), "not a string");
    };
    check(*store);   // no reopening needed
    store.reset();
    check(*PreferenceStore::Open(path_));
}

TEST_F(Prefs, KilledWriterLosesNoReportedWrite) {
    // Later rounds run long enough for the WAL to be checkpointed under the writer.
    const std::vector<std::int32_t> killAt = {100, 600, 1500};
    std::vector<std::int32_t> reported;
    for (std::size_t round = 0; round < killAt.size(); ++round) {
        // A separate prefix per round keeps all rounds in one file without overlap, so a later
        // crash is also tested against data that earlier rounds committed.
        std::string prefix = "round" + std::to_string(round) + ".";
        std::int32_t last = KillDuringBurst(path_, prefix, killAt[round]);
        ASSERT_GE(last, killAt[round]);
        reported.push_back(last);

        // Runs before the store opens, so the state the kill left behind is judged by SQLite
        // alone, without the store's own recovery having stepped in.
        EXPECT_EQ(IntegrityCheck(path_), "ok");
        ScopedLogCapture capture;
        auto store = PreferenceStore::Open(path_);
        ASSERT_FALSE(store->inMemory());
        // The streamed text is evaluated only when the expectation fails, and so only when there
        // is a first line to take.
        EXPECT_TRUE(capture->lines.empty()) << capture->Texts().front();
        EXPECT_TRUE(AsideNames().empty());

        // Goes back over all rounds so far, not just the latest. The default of -1 can never equal
        // an expected value, since indexes start at 0, so a missing key always shows.
        for (std::size_t r = 0; r <= round; ++r) {
            std::string p = "round" + std::to_string(r) + ".";
            std::int32_t lost = -1;
            for (std::int32_t i = 0; i <= reported[r] && lost < 0; ++i)
                if (store->GetInt(p + std::to_string(i), -1) != i) lost = i;
            EXPECT_EQ(lost, -1) << p << lost << " was reported committed but is missing";
            // At most the one write after the last report may have landed too.
            auto entries = store->List();
            auto written = std::count_if(entries.begin(), entries.end(), [&](auto& e) { return e.key.starts_with(p); });
            // Indexes start at 0, so a last report of 100 means at least 101 rows. There may be
            // 102 if write 101 was committed but the kill came before its report.
            EXPECT_GE(written, reported[r] + 1) << p;
            EXPECT_LE(written, reported[r] + 2) << p;
        }
    }
}

// One way to spoil the store's file. `make` must produce the file at the given path and must cope
// with a parent directory that does not exist yet.
struct Damage {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// The assertion returns from this helper alone; a caller carries on after a failure, though the
// test is already marked as failed.
void MakeSqlite(const std::string& path, const std::string& sql) {
    fs::create_directories(fs::path(path).parent_path());
    auto rows = RawQuery(path, sql);
    ASSERT_TRUE(rows.empty() || !rows[0].starts_with("error")) << rows[0];
}

// The cases need different detection. Some files are not SQLite at all, two are healthy databases
// whose tables are not the expected ones, and one has the right table but unreadable pages.
// Checking the file header alone would let the last three through.
const std::vector<Damage> kDamages = {
    {"garbage bytes with a WAL and SHM", [](const std::string& path) {
         WriteFile(path, Garbage(8192, 1));
         WriteFile(path + "-wal", Garbage(4000, 2));
         WriteFile(path + "-shm", Garbage(32768, 3));
     }},
    {"a few bytes", [](const std::string& path) { WriteFile(path, "not a database\n"); }},
    {"another program's database", [](const std::string& path) {
         MakeSqlite(path, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
     }},
    {"prefs table with other columns", [](const std::string& path) {
         MakeSqlite(path, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value BLOB); INSERT INTO prefs VALUES ('a', 1)");
     }},
    {"broken b-tree pages", [](const std::string& path) {
         MakeSqlite(path,
             "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, int_value INTEGER, text_value TEXT);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
             " INSERT INTO prefs SELECT 'key' || i, 1, NULL, printf('%.200c', 'v') FROM n");
         // The first 4096 bytes stay intact, so the header and table definition can still be read,
         // and the next 8192 bytes are overwritten. 400 rows of 200 characters are about 80,000
         // bytes, well above the 16,384 the assertion asks for, so the damage falls inside the
         // file.
         std::string bytes = ReadFile(path);
         ASSERT_GT(bytes.size(), 4u * 4096u);
         bytes.replace(4096, 2 * 4096, Garbage(2 * 4096, 4));
         WriteFile(path, bytes);
     }},
};

TEST_F(Prefs, DamagedFileIsMovedAsideReportedOnceAndReplaced) {
    const std::regex asideName(R"(prefs\.sqlite3\.corrupt-\d{8}T\d{6}Z)");
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        std::error_code ec;
        // Starts each case from an empty place, otherwise files moved aside by the previous case
        // would be counted again.
        fs::remove_all(fs::path(path_).parent_path(), ec);
        damage.make(path_);
        // The damaged bytes have to be read before the open, which moves them away and puts a new
        // database under the same name.
        std::string original = ReadFile(path_);
        std::string originalWal = fs::exists(path_ + "-wal") ? ReadFile(path_ + "-wal") : "";

        ScopedLogCapture capture;
        // Stderr is captured around the open alone, so whatever later steps print cannot affect
        // the count of messages.
        testing::internal::CaptureStderr();
        auto store = PreferenceStore::Open(path_);
        std::string stderrText = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(store->inMemory());

        auto asides = AsideNames();
        ASSERT_FALSE(asides.empty());
        // The list is sorted, so the first entry is the main file and not one of its companions.
        const std::string& aside = asides[0];
        EXPECT_TRUE(std::regex_match(aside, asideName)) << aside;
        std::string asidePath = (fs::path(path_).parent_path() / aside).string();
        EXPECT_TRUE(ReadFile(asidePath) == original) << "the moved file differs from the damaged one";
        if (!originalWal.empty()) {
            // The companion files must carry the same new name as the database. A stale WAL left
            // under the old name would sit beside the replacement file.
            EXPECT_EQ(asides, (std::vector<std::string>{aside, aside + "-shm", aside + "-wal"}));
            EXPECT_TRUE(ReadFile(asidePath + "-wal") == originalWal) << "the moved WAL differs";
        } else {
            EXPECT_EQ(asides.size(), 1u);
        }

        auto errors = ErrorLines(*capture);
        ASSERT_EQ(errors.size(), 1u) << errors.size();
        EXPECT_NE(errors[0].text.find(path_), std::string::npos) << errors[0].text;
        EXPECT_NE(errors[0].text.find(asidePath), std::string::npos) << errors[0].text;
        // The message must reach stderr as well, exactly once, even while the log is being
        // captured.
        EXPECT_EQ(Occurrences(stderrText, asidePath), 1) << stderrText;

        // From here on the replacement must act as an ordinary store: it keeps a value across a
        // restart, holds nothing from the damaged file and opens without a message.
        store->SetInt("fresh", 1);
        store.reset();
        capture->Clear();
        auto reopened = PreferenceStore::Open(path_);
        EXPECT_EQ(reopened->GetInt("fresh"), 1);
        EXPECT_EQ(reopened->List().size(), 1u);
        EXPECT_TRUE(capture->lines.empty()) << "reported again on the next start";
        reopened.reset();
        EXPECT_EQ(IntegrityCheck(path_), "ok");
    }
}

TEST_F(Prefs, FallsBackToMemoryWhenNoFileCanBeUsed) {
    // `path` first builds the obstacle inside the test's directory and then returns the path to
    // open, so it has to run before the store is opened.
    struct Case {
        const char* name;
        std::function<std::string(const fs::path& dir)> path;
    };
    // Three ways to have no usable file: a directory that cannot be created because a file has its
    // name, a directory where the database should be, and an empty path. None of them may make the
    // open return null.
    const std::vector<Case> cases = {
        {"parent is a regular file", [](const fs::path& dir) {
             WriteFile(dir / "blocker", "x");
             return (dir / "blocker" / "prefs.sqlite3").string();
         }},
        {"path is a directory", [](const fs::path& dir) {
             fs::create_directories(dir / "taken" / "prefs.sqlite3");
             return (dir / "taken" / "prefs.sqlite3").string();
         }},
        {"no path at all", [](const fs::path&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path(dir_);
        ScopedLogCapture capture;
        testing::internal::CaptureStderr();
        auto store = PreferenceStore::Open(path);
        std::string stderrText = testing::internal::GetCapturedStderr();
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->inMemory());
        auto errors = ErrorLines(*capture);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].text.find("will not be saved"), std::string::npos) << errors[0].text;
        EXPECT_EQ(Occurrences(stderrText, "will not be saved"), 1) << stderrText;

        // The run goes on with working, if forgetful, preferences.
        store->SetInt("n", 5);
        store->SetString("s", "kept for the run");
        EXPECT_EQ(store->GetInt("n"), 5);
        EXPECT_EQ(store->GetString("s"), "kept for the run");
        // The count is still 1 after the writes, so the warning is given at opening and not
        // repeated for each value that will be lost.
        EXPECT_EQ(ErrorLines(*capture).size(), 1u);
        if (!path.empty()) {
            EXPECT_TRUE(AsideNames().empty());
        }
    }
    // The directory in the way must still be there. Moving it aside, as is done with a damaged
    // file, would displace something that is not a broken store.
    EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "prefs.sqlite3"));
}

TEST_F(Prefs, ReadOnlyFileIsReadButNotReplaced) {
    // Permission bits do not stop root, so the file would still be writable and the situation
    // under test could not arise.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes any file";
    // The temporary store is destroyed at the end of this statement, so the file is closed before
    // its permissions change and its bytes are read.
    PreferenceStore::Open(path_)->SetInt("kept", 3);
    fs::permissions(path_, fs::perms::owner_read);
    std::string before = ReadFile(path_);

    ScopedLogCapture capture;
    auto store = PreferenceStore::Open(path_);
    // Not being writable is handled differently from damage: the saved values are still available,
    // but further writes stay in memory and the file keeps its exact bytes.
    EXPECT_TRUE(store->inMemory());
    EXPECT_EQ(store->GetInt("kept"), 3);
    EXPECT_EQ(ErrorLines(*capture).size(), 1u);
    store->SetInt("kept", 4);
    EXPECT_EQ(store->GetInt("kept"), 4);
    store.reset();
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_TRUE(AsideNames().empty());
}

TEST_F(Prefs, AbsentAndOtherKindReadAsTheDefault) {
    // Each getter is asked both with and without an explicit default. The pair separates a stored
    // zero, which gives 0 and 0, from an absent value, which gives 0 and 99.
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> write;
        bool has;
        std::int32_t asInt;              // GetInt(k)
        std::int32_t asIntOr99;          // GetInt(k, 99)
        std::string asString;            // GetString(k)
        std::string asStringOrDefault;   // GetString(k, "default")
    };
    // Besides absence, the table fixes two rules: a key holds one kind at a time, with the last
    // write deciding which, and no conversion takes place, so the string "7" does not read as an
    // int. Keys match exactly, so "k2" and "K" do not count as "k".
    const std::vector<Case> cases = {
        {"never written", [](PreferenceStore&) {}, false, 0, 99, "", "default"},
        {"another key written", [](PreferenceStore& s) { s.SetInt("k2", 7); s.SetString("K", "x"); },
         false, 0, 99, "", "default"},
        {"int", [](PreferenceStore& s) { s.SetInt("k", 7); }, true, 7, 7, "", "default"},
        {"int zero is not absent", [](PreferenceStore& s) { s.SetInt("k", 0); }, true, 0, 0, "", "default"},
        {"numeric string is not an int", [](PreferenceStore& s) { s.SetString("k", "7"); }, true, 0, 99, "7", "7"},
        {"empty string is not absent", [](PreferenceStore& s) { s.SetString("k", ""); }, true, 0, 99, "", ""},
        {"int then string", [](PreferenceStore& s) { s.SetInt("k", 7); s.SetString("k", "seven"); },
         true, 0, 99, "seven", "seven"},
        {"string then int", [](PreferenceStore& s) { s.SetString("k", "seven"); s.SetInt("k", 7); },
         true, 7, 7, "", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(fs::path(path_).parent_path(), ec);
        auto store = PreferenceStore::Open(path_);
        c.write(*store);
        // The first pass asks the store that made the write, the second one a store opened
        // afterwards, so a value held in memory alone would be caught.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "same store" : "reopened");
            EXPECT_EQ(store->HasKey("k"), c.has);
            EXPECT_EQ(store->GetInt("k"), c.asInt);
            EXPECT_EQ(store->GetInt("k", 99), c.asIntOr99);
            EXPECT_EQ(store->GetString("k"), c.asString);
            EXPECT_EQ(store->GetString("k", "default"), c.asStringOrDefault);
            // Closes the old store before the new one opens; plain assignment would have both open
            // for a moment.
            store.reset();
            store = PreferenceStore::Open(path_);
        }
    }
}

TEST_F(Prefs, RowsNoSetterWritesReadAsAbsent) {
    PreferenceStore::Open(path_)->SetInt("ok", 1);
    // 4294967296 is 2 to the power of 32, so cutting it to 32 bits would give 0 instead of the
    // default 5. SQLite keeps 'abc' as text even in an integer column, and a plain integer read of
    // it would also give 0.
    RawQuery(path_, "INSERT INTO prefs VALUES ('too big', 0, 4294967296, NULL);"
                    "INSERT INTO prefs VALUES ('text in int', 0, 'abc', NULL)");
    auto store = PreferenceStore::Open(path_);
    EXPECT_FALSE(store->HasKey("too big"));
    EXPECT_EQ(store->GetInt("too big", 5), 5);
    EXPECT_EQ(store->GetInt("text in int", 5), 5);
    // The listing leaves out the same rows the getters ignore, so both views agree on what exists.
    ASSERT_EQ(store->List().size(), 1u);
    EXPECT_EQ(store->List()[0].key, "ok");
}

TEST_F(Prefs, AForeignTriggerCannotSwallowWrites) {
    PreferenceStore::Open(path_)->SetInt("kept", 1);
    // RAISE(IGNORE) drops the row while the statement still reports success, so a result code
    // alone cannot reveal the lost write.
    const char* swallow = "CREATE TRIGGER swallow BEFORE INSERT ON prefs BEGIN SELECT RAISE(IGNORE); END";
    RawQuery(path_, swallow);
    {
        ScopedLogCapture capture;
        auto store = PreferenceStore::Open(path_);
        store->SetInt("level", 7);
        EXPECT_EQ(store->GetInt("level"), 7) << "the trigger was removed on opening";
        ASSERT_EQ(capture->lines.size(), 1u);
        EXPECT_NE(capture->lines[0].text.find("removed trigger 'swallow'"), std::string::npos) << capture->lines[0].text;
    }
    // Added while the store is open: the lost write is reported, not silent.
    auto store = PreferenceStore::Open(path_);
    // Installed through another connection after the open, so the removal done at opening cannot
    // help and the write itself must notice that nothing was stored.
    RawQuery(path_, swallow);
    ScopedLogCapture capture;
    store->SetString("name", "Ana");
    EXPECT_FALSE(store->HasKey("name"));
    ASSERT_EQ(capture->lines.size(), 1u);
    EXPECT_EQ(capture->lines[0].level, LogLevel::Error);
    EXPECT_NE(capture->lines[0].text.find("preference 'name' was not saved"), std::string::npos) << capture->lines[0].text;
    EXPECT_EQ(store->GetInt("kept"), 1);
}

TEST_F(Prefs, Int32ExtremesRoundTrip) {
    const std::vector<std::int32_t> values = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
    {
        auto store = PreferenceStore::Open(path_);
        for (std::size_t i = 0; i < values.size(); ++i) store->SetInt("v" + std::to_string(i), values[i]);
    }
    auto store = PreferenceStore::Open(path_);
    auto entries = store->List();
    ASSERT_EQ(entries.size(), values.size());
    // Matching entries to values by index depends on the listing's key order. It works for v0 to
    // v6, but with more than ten values "v10" would sort before "v2" and the indexes would no
    // longer line up.
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(store->GetInt("v" + std::to_string(i), 42), values[i]);
        EXPECT_EQ(entries[i].kind, PrefKind::Int);
        EXPECT_EQ(entries[i].intValue, values[i]);
    }
}

TEST_F(Prefs, ListSortsByKeyBytesWithKinds) {
    // The keys go in out of order and differ in case, length and encoding. Bytes compare as
    // unsigned: "B" is 0x42, "a" is 0x61 and the accented letter starts with 0xC3, so it comes
    // last. A signed comparison would put it near the front.
    auto store = PreferenceStore::Open(path_);
    store->SetString("b", "bee");
    store->SetInt("\u00e9", 233);
    store->SetInt("a.b", 2);
    store->SetString("B", "Bee");
    store->SetInt("a", 1);
    store->SetString("", "empty");
    store->SetInt("b", 3);   // turns b into an int

    auto entries = store->List();
    std::vector<std::string> keys;
    for (auto& e : entries) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "a.b", "b", "\u00e9"}));
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].kind, PrefKind::String);
    EXPECT_EQ(entries[1].stringValue, "Bee");
    EXPECT_EQ(entries[4].kind, PrefKind::Int);
    EXPECT_EQ(entries[4].intValue, 3);
    // The old text "bee" must be gone from the entry, not just hidden behind the new kind.
    EXPECT_EQ(entries[4].stringValue, "");
}

TEST_F(Prefs, ResetAllEmptiesTheStoreWhichKeepsWorking) {
    {
        auto store = PreferenceStore::Open(path_);
        store->SetInt("a", 1);
        store->SetString("b", "two");
        store->ResetAll();
        EXPECT_TRUE(store->List().empty());
        EXPECT_FALSE(store->HasKey("a"));
        // Writing after the reset shows that the table is still usable, and the reopening below
        // shows that both the reset and this write reached the file.
        store->SetInt("c", 3);
    }
    auto store = PreferenceStore::Open(path_);
    ASSERT_EQ(store->List().size(), 1u);
    EXPECT_EQ(store->GetInt("c"), 3);
}

TEST_F(Prefs, RevisionMovesWithEveryWriteFromAnyConnectionAndOnlyThen) {
    auto store = PreferenceStore::Open(path_);
    // A second store on the same file in this process. No check interval is set in this test, yet
    // its writes must show in the first store's revision at the next call.
    auto other = PreferenceStore::Open(path_);
    ASSERT_FALSE(store->inMemory());
    store->SetInt("sound", 0);
    // Taken after a write, as the baseline for the reads. None of the reads may move it, or a
    // caller polling for changes would keep refreshing for nothing.
    std::uint64_t seen = store->Revision();
    EXPECT_EQ(store->GetInt("sound"), 0);
    EXPECT_TRUE(store->HasKey("sound"));
    (void)store->List();
    EXPECT_EQ(store->Revision(), seen) << "reads change nothing";

    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"own int", [&] { store->SetInt("sound", 1); }},
        {"own string", [&] { store->SetString("name", "Ana"); }},
        {"own reset", [&] { store->ResetAll(); }},
        {"the same value again", [&] { store->SetInt("sound", 1); }},
        {"another connection", [&] { other->SetInt("sound", 0); }},
        {"another connection's reset", [&] { other->ResetAll(); }},
    };
    for (const auto& [what, write] : writes) {
        write();
        const std::uint64_t now = store->Revision();
        EXPECT_NE(now, seen) << what;
        // A second call without a write in between must agree with the first. Otherwise asking for
        // the revision would itself look like a change.
        EXPECT_EQ(store->Revision(), now) << what << ": steady until the next write";
        seen = now;
    }
}

// Another process's commit, seen by the store as a connection it does not know.
TEST_F(Prefs, AnOutsideCommitMovesTheRevisionOnceItIsLookedFor) {
    auto store = PreferenceStore::Open(path_);
    ASSERT_FALSE(store->inMemory());
    store->SetInt("sound", 1);
    sqlite3* outside = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &outside), SQLITE_OK);
    // Counts up with each outside commit, so each one really changes the row, and `value - 1` is
    // the number written last: after the first commit the row holds 0 and `value` is 1.
    int value = 0;
    auto commitOutside = [&] {
        const std::string sql = "UPDATE prefs SET int_value = " + std::to_string(value++) + " WHERE key = 'sound'";
        ASSERT_EQ(sqlite3_exec(outside, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    };
    using std::chrono::hours;
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        std::chrono::steady_clock::duration interval;
        milliseconds wait;
        bool seen;
    };
    const Case cases[] = {
        {"looked for at every call", milliseconds(0), milliseconds(0), true},
        {"not looked for again within the interval", hours(1), milliseconds(0), false},
        {"looked for once the interval has passed", milliseconds(20), milliseconds(30), true},
    };
    for (const Case& c : cases) {
        store->SetOutsideCheckInterval(c.interval);
        // Must be read after the interval is set and before the outside commit, as the comparison
        // below depends on that order.
        const std::uint64_t before = store->Revision();
        commitOutside();
        std::this_thread::sleep_for(c.wait);
        EXPECT_EQ(store->Revision() != before, c.seen) << c.what;
        // The interval delays just the revision. Even in the one-hour case, where the change is
        // not noticed, reading the key returns the new number.
        EXPECT_EQ(store->GetInt("sound"), value - 1) << c.what << ": the value itself is always read fresh";
    }
    // With an hour between checks, a change in the revision here can come only from the store's
    // own count and not from looking at the file.
    store->SetOutsideCheckInterval(hours(1));
    const std::uint64_t before = store->Revision();
    store->SetInt("sound", 7);
    EXPECT_NE(store->Revision(), before) << "own writes are counted at once";
    sqlite3_close(outside);
}

TEST_F(Prefs, AStoreOpenedInPlaceOfAnotherNeverRepeatsItsRevision) {
    std::vector<std::uint64_t> revisions;
    for (int round = 0; round < 3; ++round) {
        // The middle round uses a memory store, so the sequence covers a file store replaced by a
        // memory one and the reverse. A counter starting afresh with each store would repeat
        // values across rounds.
        auto store = round == 1 ? PreferenceStore::OpenInMemory() : PreferenceStore::Open(path_);
        revisions.push_back(store->Revision());
        store->SetInt("n", round);
        revisions.push_back(store->Revision());
    }
    std::sort(revisions.begin(), revisions.end());
    // After sorting, equal values sit side by side, so finding no such pair proves that all six
    // are different. Sorting also puts the smallest first, which the zero check below needs.
    EXPECT_EQ(std::adjacent_find(revisions.begin(), revisions.end()), revisions.end());
    EXPECT_NE(revisions.front(), 0u) << "a reader may start from 0 as 'never read'";
}

// Sets or unsets environment variables for its lifetime.
class EnvOverride {
public:
    // The old value is copied before the change because setenv may invalidate the pointer getenv
    // returned. A value of nullopt removes the variable, which is not the same as setting it to an
    // empty string.
    void Set(const char* name, std::optional<std::string> value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvOverride() {
        // Undoes changes from last to first. If one name was set twice, the second record holds
        // the first override, so only the reverse order ends with the value from before both.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }
private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PrefsPath, XdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> dataHome, home;
        std::string expected;
    };
    // The first variable wins when it holds an absolute path, with or without a trailing slash.
    // Empty, unset and relative values fall back to the home directory, and with no usable home
    // the result is an empty path, which the store answers with memory only.
    const std::vector<Case> cases = {
        {"/data", "/home/u", "/data/tramline/prefs.sqlite3"},
        {"/data/", "/home/u", "/data/tramline/prefs.sqlite3"},
        {"", "/home/u", "/home/u/.local/share/tramline/prefs.sqlite3"},
        {std::nullopt, "/home/u", "/home/u/.local/share/tramline/prefs.sqlite3"},
        {"relative/data", "/home/u", "/home/u/.local/share/tramline/prefs.sqlite3"},
        {"/data", std::nullopt, "/data/tramline/prefs.sqlite3"},
        {std::nullopt, "", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataHome.value_or("(unset)") + " / " + c.home.value_or("(unset)"));
        // Lives for one pass of the loop, so the real environment is back before the next case
        // applies its own values.
        EnvOverride env;
        env.Set("XDG_DATA_HOME", c.dataHome);
        env.Set("HOME", c.home);
        EXPECT_EQ(DefaultPrefsPath(), c.expected);
    }
}

// ---- the `tramline prefs` command ----

struct CommandResult {
    // Exit status: 0 for success, 1 when the requested key is absent, 2 for bad arguments or a
    // refused reset.
    int code;
    std::string out, err;
};

// Counts newline characters, so a result of 1 also requires that the message ends its line;
// unterminated text counts as 0.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class PrefsCommand : public Prefs {
protected:
    // Calls the command in this process with the fixture's path, so the user's own preferences are
    // never involved. `args` starts at the subcommand, without a program name.
    CommandResult Run(const std::vector<std::string>& args) {
        char* outText = nullptr;
        char* errText = nullptr;
        std::size_t outSize = 0, errSize = 0;
        std::FILE* out = ::open_memstream(&outText, &outSize);
        std::FILE* err = ::open_memstream(&errText, &errSize);
        int code = tramline::RunPrefsCommand(args, path_, out, err);
        // Closing brings the buffer pointers and sizes up to date, so both streams must be closed
        // before the text is read. The buffers are then the caller's to free.
        std::fclose(out);
        std::fclose(err);
        CommandResult result{code, std::string(outText, outSize), std::string(errText, errSize)};
        std::free(outText);
        std::free(errText);
        return result;
    }
};

TEST_F(PrefsCommand, ListPrintsOneSortedTabSeparatedLinePerEntry) {
    // No store exists at this point, and listing one must print nothing at all, not even a
    // heading.
    EXPECT_EQ(Run({"list"}).out, "");
    {
        auto store = PreferenceStore::Open(path_);
        store->SetInt("speed", 42);
        store->SetString("name", "Ana");
        // A raw tab or newline here would add a field or split the line, so both are expected as
        // two-character escapes. Backslashes are doubled for the same reason: a literal backslash
        // before a "t" stays distinct from an escaped tab.
        store->SetString("a\tb", "x\ny");
        store->SetInt("min", INT32_MIN);
        store->SetString("back\\slash", "c:\\dir");
    }
    CommandResult r = Run({"list"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "a\\tb\tstring\tx\\ny\n"
              "back\\\\slash\tstring\tc:\\\\dir\n"
              "min\tint\t-2147483648\n"
              "name\tstring\tAna\n"
              "speed\tint\t42\n");
}

TEST_F(PrefsCommand, ListPrintsOtherControlBytesAsHex) {
    // The explicit length keeps the NUL byte in the key, where a plain literal would stop at "n".
    // The value holds a terminal sequence that clears the screen if printed raw, so the output
    // must show it as text.
    PreferenceStore::Open(path_)->SetString(std::string("n\0ul", 4), std::string("\x1b[2J\x7f"));
    EXPECT_EQ(Run({"list"}).out, "n\\x00ul\tstring\t\\x1b[2J\\x7f\n");
}

TEST_F(PrefsCommand, SetIntAcceptsOnly32BitIntegers) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> value;   // nullopt: rejected
    };
    // Both limits are tried together with the number just beyond each; the longest one does not
    // fit in 64 bits either. The whole text has to be a plain decimal number, so spaces, a plus
    // sign, a hex prefix and trailing letters are all refused.
    const std::vector<Case> cases = {
        {"42", 42}, {"0", 0}, {"-17", -17}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"12abc", std::nullopt}, {"", std::nullopt}, {"1.5", std::nullopt}, {" 7", std::nullopt},
        {"7 ", std::nullopt}, {"0x10", std::nullopt}, {"+7", std::nullopt}, {"seven", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        // Resets the key to a known string for each case, so a rejected number can be shown to
        // have left the old value alone and an accepted one to have replaced a string.
        PreferenceStore::Open(path_)->SetString("k", "before");
        CommandResult r = Run({"set", "k", c.text, "--int"});
        auto store = PreferenceStore::Open(path_);
        if (c.value) {
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.err, "");
            // The complement serves as a default that differs from any expected number: for 42 it
            // is -43. Unlike negation, it cannot overflow for INT32_MIN.
            EXPECT_EQ(store->GetInt("k", ~*c.value), *c.value);
            EXPECT_EQ(store->GetString("k", "not a string"), "not a string");
        } else {
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(Lines(r.err), 1) << r.err;
            EXPECT_NE(r.err.find("'" + c.text + "'"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("32-bit integer"), std::string::npos) << r.err;
            EXPECT_EQ(store->GetString("k"), "before");
        }
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(PrefsCommand, SetStoresStringsUnlessAskedForAnInt) {
    struct Case {
        std::vector<std::string> args;
        std::string key;
        std::optional<std::int32_t> intValue;
        std::string stringValue;
    };
    // The int option may stand before, between or after the operands, and without it even "42"
    // stays a string. A double dash ends option parsing, so "--int" can itself be stored, while
    // "-3" counts as a value and not as an option.
    const std::vector<Case> cases = {
        {{"set", "n", "42"}, "n", std::nullopt, "42"},
        {{"set", "--int", "n", "42"}, "n", 42, ""},
        {{"set", "n", "--int", "-5"}, "n", -5, ""},
        {{"set", "name", "Ana Lu \u2713"}, "name", std::nullopt, "Ana Lu \u2713"},
        {{"set", "--", "flag", "--int"}, "flag", std::nullopt, "--int"},
        {{"set", "minus", "-3"}, "minus", std::nullopt, "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        CommandResult r = Run(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        auto store = PreferenceStore::Open(path_);
        if (c.intValue) {
            EXPECT_EQ(store->GetInt(c.key, ~*c.intValue), *c.intValue);
        } else {
            EXPECT_EQ(store->GetString(c.key, "absent"), c.stringValue);
            EXPECT_EQ(store->GetInt(c.key, 99), 99);
        }
    }
}

TEST_F(PrefsCommand, GetPrintsTheValueOrFailsForAnAbsentKey) {
    {
        auto store = PreferenceStore::Open(path_);
        store->SetInt("coins", -250);
        store->SetString("name", "Ana");
        store->SetString("empty", "");
    }
    struct Case {
        std::string key;
        int code;
        std::string out;
    };
    // An empty value prints a bare newline with status 0, which a script can tell from a missing
    // key, where stdout is empty and the status is 1. Key lookup is case-sensitive, so "Name" does
    // not find "name".
    const std::vector<Case> cases = {
        {"coins", 0, "-250\n"}, {"name", 0, "Ana\n"}, {"empty", 0, "\n"}, {"missing", 1, ""}, {"Name", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CommandResult r = Run({"get", c.key});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        if (c.code == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(Lines(r.err), 1) << r.err;
            EXPECT_NE(r.err.find("'" + c.key + "'"), std::string::npos) << r.err;
        }
    }
}

TEST_F(PrefsCommand, ResetNeedsYes) {
    {
        auto store = PreferenceStore::Open(path_);
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        store->SetString("c", "three");
    }
    // Without confirmation the command must refuse with status 2, not succeed quietly, and its one
    // line says how much would be lost, from which file and which option confirms it.
    CommandResult dry = Run({"reset"});
    EXPECT_EQ(dry.code, 2);
    EXPECT_EQ(dry.out, "");
    EXPECT_EQ(Lines(dry.err), 1) << dry.err;
    EXPECT_NE(dry.err.find("3 preferences"), std::string::npos) << dry.err;
    EXPECT_NE(dry.err.find(path_), std::string::npos) << dry.err;
    EXPECT_NE(dry.err.find("--yes"), std::string::npos) << dry.err;
    // Opens the store again to show that the refusal removed nothing.
    EXPECT_EQ(PreferenceStore::Open(path_)->List().size(), 3u);

    CommandResult done = Run({"reset", "--yes"});
    EXPECT_EQ(done.code, 0);
    EXPECT_TRUE(PreferenceStore::Open(path_)->List().empty());
}

TEST_F(PrefsCommand, BadArgumentsGiveOneLineAndExitTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string named;   // what the message must point at
    };
    // Options are checked per subcommand: the one accepted by reset is refused by get, and the one
    // accepted by set is refused by list. Those messages quote the option, while a wrong operand
    // count names the subcommand and the number it takes.
    const std::vector<Case> cases = {
        {{}, "missing subcommand"},
        {{"frobnicate"}, "'frobnicate'"},
        {{"get"}, "get takes 1 argument"},
        {{"get", "a", "b"}, "get takes 1 argument"},
        {{"set", "k"}, "set takes 2 arguments"},
        {{"set", "k", "v", "extra"}, "set takes 2 arguments"},
        {{"list", "x"}, "list takes 0 arguments"},
        {{"list", "--int"}, "'--int'"},
        {{"reset", "--force"}, "'--force'"},
        {{"set", "k", "v", "--bogus"}, "'--bogus'"},
        {{"get", "--yes", "k"}, "'--yes'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        CommandResult r = Run(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
    // Arguments are checked before the store is touched.
    EXPECT_FALSE(fs::exists(path_));
}

}  // namespace
