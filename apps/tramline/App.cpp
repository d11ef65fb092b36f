#include "tramline/App.h"

#include <CLI/CLI.hpp>

namespace tramline {

int RunApp(int argc, char** argv) {
    CLI::App app{"Tramline: drive a tram along the line, stop at the station, park at the end."};
    CLI11_PARSE(app, argc, argv);
    return 0;
}

}  // namespace tramline
