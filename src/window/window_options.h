#pragma once

#include <optional>
#include <string>

// What the window program's command line asks for.
struct WindowOptions {
    // -C DIR: the folder to work in; none for the current directory.
    std::optional<std::string> folder;
    // --desktop: started from the desktop menu, so work in the user's data
    // folder (a -C DIR wins over it).
    bool desktop = false;
};

// Reads the program's arguments into `options`. Returns the exit status when
// the program is to stop at once: 0 after --help or --version (printed on
// standard output), 2 after a usage error (the error and the usage line on
// standard error). Needs no application object, so that help and version
// work without a display.
std::optional<int> ParseWindowOptions(int argc, char** argv, WindowOptions& options);
