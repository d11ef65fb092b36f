// Start-up: the whole headless program from exec to the end of its first
// frame of Level1 (and its exit), as a script or CI starts it. The program
// measured is the one built beside this benchmark, or --program=PATH.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string program = TRAMLINE_BINARY;

// Runs the program once with its output thrown away; false when it failed.
bool RunOnce(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(benchmark::State& state, const std::vector<std::string>& arguments) {
    for (auto _ : state)
        if (!RunOnce(arguments)) {
            state.SkipWithError(("the program failed: " + program).c_str());
            return;
        }
}

std::string PrefsFile() {
    static std::string path = [] {
        char name[] = "/tmp/tramline-startup-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        unlink(name);
        return std::string(name) + ".sqlite3";
    }();
    return path;
}

// To the end of the first frame of Level1, headless, with the configuration
// fetch from the http:// host started (whether or not anything answers).
void BM_StartToFirstFrame(benchmark::State& state) {
    Measure(state, {"--headless", "--level", "1", "--frames", "1", "--seed", "1", "--prefs", PrefsFile()});
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->MinTime(1.0)
    ->ReportAggregatesOnly(true);

// The same without the network, as CI plays the levels: no request at all,
// so this is the game's own start-up.
void BM_StartToFirstFrameOffline(benchmark::State& state) {
    Measure(state, {"--headless", "--level", "1", "--frames", "1", "--seed", "1", "--offline", "--prefs", PrefsFile()});
}
BENCHMARK(BM_StartToFirstFrameOffline)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->MinTime(1.0)
    ->ReportAggregatesOnly(true);

// Only loading the program and its libraries: --help.
void BM_StartAndHelp(benchmark::State& state) { Measure(state, {"--help"}); }
BENCHMARK(BM_StartAndHelp)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->MinTime(1.0)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--program=", 0) == 0)
            program = a.substr(10);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(PrefsFile().c_str());
    return 0;
}
