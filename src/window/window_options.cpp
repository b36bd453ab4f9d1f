/*
 * Declares the options to CLI11, parses the arguments and turns each way the parser can stop into
 * an exit status, or none when the window should start.
 */
#include "window/window_options.h"

#include <cstdio>

#include <CLI/CLI.hpp>

namespace {

constexpr int kExitUsage = 2;

} // namespace

std::optional<int> ParseWindowOptions(int argc, char** argv, WindowOptions& options) {
    CLI::App app{"spotlane: WSPR spots evaluated over a path between two regions (the window)"};
    app.set_version_flag("--version", "spotlane " SPOTLANE_VERSION);
    app.add_option("-C", options.folder, "work in DIR instead of the current directory")
        ->option_text("DIR");
    app.add_flag("--desktop", options.desktop,
                 "work in the user's data folder, $XDG_DATA_HOME/spotlane (as the desktop menu "
                 "starts the window)");
    try {
        // Help and version arrive as exceptions derived from ParseError, so their handlers must
        // come first; otherwise --help would be printed as an error and return 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "spotlane: %s\n", e.what());
        std::fprintf(stderr, "usage: spotlane [-C DIR] [--desktop]\n");
        return kExitUsage;
    }
    return std::nullopt;
}
