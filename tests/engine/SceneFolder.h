#pragma once
// A fresh assets folder of scene files per test, for loader tests that write
// the files they load.

#include "engine/scene.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class SceneFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process and test: suites of other checkouts may run at once.
        dir = std::filesystem::temp_directory_path() /
              ("tramline-scenes-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "scenes");
        world.scenes().SetAssetRoot(dir.string());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / "scenes" / (name + ".json")) << text;
    }
    std::filesystem::path dir;
    engine::World world;
};
