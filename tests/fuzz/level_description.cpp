// Level descriptions: build the level scene and load it.

#include "SceneFuzz.h"
#include "level/LevelBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::BuildAndLoad(data, size, "Level1.json", [](const engine::Json& d, const std::string& file, std::string* error) {
        return Halvorn::Track::LevelBuilder::Build(d, file, error);
    });
}
