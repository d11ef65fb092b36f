/*
 * Turns the command line into one run of the program and returns its exit status. The words are
 * parsed into a RunOptions and a few locals; the subcommands and --list-components are served
 * first and return early. After that the locals are copied into the options, the combinations that
 * the parser's own rules do not cover are checked, and the options go to RunHeadless or
 * RunWindowed. A usage error found here prints one line to stderr and returns 2.
 */
#include "tramline/App.h"

#include "tramline/InspectCommand.h"
#include "tramline/PrefsCommand.h"
#include "tramline/Runner.h"

#include "engine/prefs.h"
#include "engine/serialize.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace tramline {

namespace {

// `tramline prefs ...` takes its words as they come; --prefs PATH may stand anywhere.
int RunPrefs(std::vector<std::string> words, std::string prefsPath) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--prefs") {
            // A --prefs at the very end has no word after it, and taking one would read past the
            // vector.
            if (i + 1 >= words.size()) {
                std::fprintf(stderr, "tramline prefs: --prefs needs a path\n");
                return 2;
            }
            // The increment also steps over the path, so it does not end up in rest as a word of
            // the command. A later --prefs replaces an earlier one: "--prefs a list --prefs=b"
            // leaves the path b and the single word "list".
            prefsPath = words[++i];
        } else if (words[i].rfind("--prefs=", 0) == 0) {
            // 8 is the length of "--prefs=". Nothing after the equals sign gives an empty path,
            // which becomes the default below.
            prefsPath = words[i].substr(8);
        } else {
            rest.push_back(words[i]);
        }
    }
    // Decided only after the loop, so a path among the words or one given before the subcommand
    // wins over the default.
    if (prefsPath.empty()) prefsPath = engine::DefaultPrefsPath();
    return RunPrefsCommand(rest, prefsPath, stdout, stderr);
}

}  // namespace

int RunApp(int argc, char** argv) {
    CLI::App app{"Tramline: drive a tram along the line, stop at the station, park at the end of the line."};
    app.set_help_all_flag("--help-all", "Show the help of every command");

    RunOptions options;
    bool headless = false;
    std::string logFormat = "plain";
    // Optional, so that a switch left out reaches the runner as "not given" and not as some
    // number.
    std::optional<double> seconds;
    std::optional<long> frames;
    std::uint64_t seed = 0;

    app.add_flag("--headless", headless, "Run the frame loop without a window");
    // The Option pointers are kept for two uses: naming a partner in excludes() or needs(), and
    // asking count() after the parse whether the switch was given.
    auto* sceneOpt = app.add_option("--scene", options.scene, "Scene to start in (default: the first scene of the list)");
    // The exclusion works both ways, so --level with --scene is refused in either order. A level
    // outside 1 to 15 is refused during the parse.
    app.add_option("--level", options.level, "Start level N as its level button would")
        ->check(CLI::Range(1, 15))->excludes(sceneOpt);
    auto* autopilotOpt = app.add_flag("--autopilot", options.autopilot,
                 "Play from what the screen shows: the --level, or from the menu level after level "
                 "(headless: exit 0 when completed, 1 when failed)");
    app.add_option("--levels", options.autopilotLevels, "With --autopilot from the menu: stop after N completed levels")
        ->check(CLI::Range(1, 1000))->needs(autopilotOpt);
    // needs() looks the partner up by name at once and throws if it is unknown, so --level has to
    // be added before this.
    app.add_flag("--watch", options.watch,
                 "With --level: rebuild the level whenever its description changes, keeping the camera; "
                 "a refused description is shown on screen (and logged as \"watch: ...\") until it is mended")
        ->needs("--level");
    app.add_flag("--wrong-branch", options.wrongBranch,
                 "With --autopilot: take a branch other than the route's at every junction (for tests)");
    auto* secondsOpt = app.add_option("--seconds", seconds, "Headless: game seconds to run (default 10)")
                           ->check(CLI::PositiveNumber);
    app.add_option("--frames", frames, "Headless: frames to run")->check(CLI::PositiveNumber)->excludes(secondsOpt);
    auto* dtOpt = app.add_option("--dt", options.dt, "Fixed frame time in seconds (default 1/60)")
        ->check(CLI::Range(0.0001, 1.0));
    auto* seedOpt = app.add_option("--seed", seed, "Seed of the random numbers (default: from the clock)");
    app.add_option("--prefs", options.prefsPath, "Preference store file (default: $XDG_DATA_HOME/tramline/prefs.sqlite3)");
    app.add_option("--log", options.logFile, "Also write the log to FILE");
    app.add_option("--log-format", logFormat, "plain, or timed: prefix t=<game time> f=<frame>")
        ->check(CLI::IsMember({"plain", "timed"}));
    app.add_option("--input", options.inputFile, "Headless: replay a player's actions from FILE (see docs/input-script.md)")
        ->check(CLI::ExistingFile);
    app.add_option("--trace", options.traceFile, "Write a CSV row per cart and physics step, and per level event, to FILE");
    app.add_flag("--offline", options.offline, "Act as if no network were reachable");
    app.add_option("--ads", options.ads, "Ad networks: house (local ads on screen, default), scripted (always ready, "
                                         "no screens) or off")
        ->check(CLI::IsMember({"house", "scripted", "off"}));
    app.add_option("--assets", options.assets, "Assets folder (default: next to the program, else the source tree)");

    std::string windowSize;
    app.add_option("--window", windowSize, "Window size WIDTHxHEIGHT (default 1280x720)");
    app.add_flag("--fullscreen", options.fullScreen, "Start in full screen (F11 toggles)");
    auto* shotOpt = app.add_option("--screenshot", options.screenshot, "Write a PNG of the frame at --at SECONDS and exit");
    auto* atOpt = app.add_option("--at", options.screenshotAt,
                                 "Game time of the --screenshot frame, or where --bench-frames starts (default 0)")
                      ->check(CLI::NonNegativeNumber);
    app.add_flag("--stats", options.stats, "Show frame time and draw counts in a corner");
    app.add_option("--bench-frames", options.benchFrames, "Draw N frames offscreen and print frame-time statistics")
        ->check(CLI::PositiveNumber);
    app.add_flag("--offscreen", options.offscreen, "Draw without showing a window");

    bool listComponents = false;
    app.add_flag("--list-components", listComponents, "Print the component types that scene files may use");

    std::vector<std::string> prefsWords;
    auto* prefs = app.add_subcommand("prefs", "See and edit saved progress: list | get KEY | set KEY VALUE [--int] | reset --yes");
    // Parsing stops at the first word the subcommand does not know, and that word and the rest are
    // kept for remaining(). That is why RunPrefs has to look for --prefs itself. Without
    // allow_extras() the leftover words would count as an error.
    prefs->prefix_command();
    prefs->allow_extras();

    auto* inspect = app.add_subcommand(
        "inspect", "Check the geometry: curve --end X,Y,Z --rot X,Y,Z,W [...] | level SCENE (see docs/track.md)");
    inspect->prefix_command();
    inspect->allow_extras();

    try {
        // The two help requests are thrown as types derived from ParseError, so their handlers
        // must come before the general one. Otherwise asking for help would be reported as an
        // error with status 2. For them app.exit() prints the help text and gives 0.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "tramline: %s\n", e.what());
        return 2;
    }

    // A subcommand tests true when it appeared on the command line. It returns before the checks
    // below, so those do not apply to it. The path passed here is a --prefs that stood before the
    // word "prefs".
    if (*prefs) return RunPrefs(prefs->remaining(), options.prefsPath);
    if (*inspect) return RunInspectCommand(inspect->remaining(), stdout, stderr, options.assets);
    if (listComponents) {
        for (const std::string& name : engine::ComponentRegistry::Get().Names()) std::printf("%s\n", name.c_str());
        return 0;
    }

    options.timedLog = logFormat == "timed";
    options.seconds = seconds;
    options.frames = frames;
    options.seed = seed;
    // Asks whether the switch was given and not whether the seed is nonzero, so that an explicit
    // --seed 0 differs from no seed at all.
    options.seedGiven = seedOpt->count() > 0;

    // Giving --dt fixes the frame time even when the value equals the default.
    options.fixedDt = dtOpt->count() > 0;
    // Either of two switches is enough for --at, while needs() would demand a particular one, so
    // the rule is checked by hand.
    if (atOpt->count() > 0 && shotOpt->count() == 0 && options.benchFrames == 0) {
        std::fprintf(stderr, "tramline: --at goes with --screenshot or --bench-frames\n");
        return 2;
    }
    if (!windowSize.empty()) {
        int w = 0, h = 0;
        char x = 0;
        // All three conversions must succeed and the middle character must be an x. "1280x720"
        // gives 1280, 'x' and 720; "1280*720" fails on the separator, "1280x" converts only two
        // fields, and "100x720" is below the least width of 160. The upper limit is 16384 either
        // way.
        if (std::sscanf(windowSize.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 160 || h < 120 ||
            w > 16384 || h > 16384) {
            std::fprintf(stderr, "tramline: --window: expected WIDTHxHEIGHT such as 1280x720, got '%s'\n",
                         windowSize.c_str());
            return 2;
        }
        // Reached only for an accepted size; without --window the options keep the width and
        // height they started with.
        options.width = w;
        options.height = h;
    }
    // The parser has only made sure that --autopilot is there, so --levels together with --level
    // gets this far and is refused here.
    if (options.autopilotLevels > 0 && options.level > 0) {
        std::fprintf(stderr, "tramline: --levels plays from the menu; leave out --level\n");
        return 2;
    }
    if (headless) {
        // Tested before the run starts, since a headless run has no window to draw the frames
        // these two switches ask for.
        if (!options.screenshot.empty() || options.benchFrames > 0) {
            std::fprintf(stderr, "tramline: --screenshot and --bench-frames draw frames; leave out --headless\n");
            return 2;
        }
        return RunHeadless(options);
    }
    // A screenshot runs at a fixed frame time, so a script can bring it to any page.
    if (!options.inputFile.empty() && options.screenshot.empty()) {
        std::fprintf(stderr, "tramline: --input replays into headless runs and --screenshot only; add --headless\n");
        return 2;
    }
    return RunWindowed(options);
}

}  // namespace tramline
