// The menu's data (assets/menu/Menu.json): build the menu scene and load it.

#include "SceneFuzz.h"
#include "menu/MenuBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::BuildAndLoad(data, size, "Menu.json", [](const engine::Json& d, const std::string& file, std::string* error) {
        return Halvorn::Track::MenuBuilder::BuildMenu(d, file, error);
    });
}
