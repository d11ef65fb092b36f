// Runs the real program with arguments and collects what it printed, and
// gives each test a folder of its own for the files the program leaves, for
// the scenario tests that play the game from the outside.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

struct ProgramRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr, interleaved as printed
};

inline ProgramRun Tramline(const std::string& args) {
    ProgramRun run;
    FILE* p = popen((std::string(TRAMLINE_BINARY) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return run;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) run.output.append(buf, n);
    const int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline bool LevelExists(int n) {
    return std::filesystem::exists(std::string(TRAMLINE_SOURCE_DIR) + "/assets/levels/Level" + std::to_string(n) +
                                   ".json");
}

// An empty folder named after the running test and this process: test runs of
// other checkouts on the same machine must not share it.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
    const auto dir = std::filesystem::temp_directory_path() /
                     (prefix + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
