// spotlane-cli: the import and the scan of the window, for batch use.
// Exit status: 0 done, 1 the command failed, 2 usage error.

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "core/errors.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void addScanOptions(CLI::App& scan, ScanOptions& o) {
    scan.add_option("--loc1", o.loc1, "station 1 locator");
    scan.add_option("--loc2", o.loc2, "station 2 locator");
    scan.add_option("--km1", o.km1, "radius around station 1, km (1 to 1000)");
    scan.add_option("--km2", o.km2, "radius around station 2, km (1 to 1000)");
    scan.add_option("--power", o.power, "reference transmit power, W");
    scan.add_option("--thresh", o.thresh, "S/N threshold, dB in 2500 Hz");
    scan.add_option("--daylo", o.daylo, "first day of the month included");
    scan.add_option("--dayhi", o.dayhi, "last day of the month included");
    scan.add_flag("--stdout", o.toStdout, "also copy the report to standard output");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"spotlane-cli: WSPR spots evaluated over a path between two regions"};
    app.set_version_flag("--version", "spotlane-cli " SPOTLANE_VERSION);
    app.require_subcommand(1);

    std::string dir = ".";
    app.add_option("-C", dir, "work in DIR instead of the current directory")->option_text("DIR");

    std::string csvPath;
    CLI::App* import = app.add_subcommand(
        "import",
        "convert a monthly CSV file, also as .csv.gz or .zip, into spotlane.dat (- reads standard "
        "input)");
    import->add_option("CSVFILE", csvPath, "the monthly spot archive")->required();

    ScanOptions scanOptions;
    CLI::App* scan =
        app.add_subcommand("scan", "evaluate spotlane.dat over the path and write spotlane.txt");
    addScanOptions(*scan, scanOptions);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "spotlane-cli: %s\n", e.what());
        std::fprintf(stderr,
                     "usage: spotlane-cli [-C DIR] import CSVFILE | scan [--loc1 T] [--loc2 T] "
                     "[--km1 T] [--km2 T] [--power T] [--thresh T] [--daylo T] [--dayhi T] "
                     "[--stdout]\n");
        return kExitUsage;
    }

    try {
        if (*import)
            ImportCommand(dir, csvPath);
        else
            ScanCommand(dir, scanOptions);
    } catch (const AppError& e) {
        std::fflush(stdout);
        // fwrite, not %s: a CSV field in the message may hold a zero byte.
        const std::string line = "spotlane-cli: " + DisplayText(e.message()) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        return kExitFailed;
    } catch (const std::exception& e) {
        // Not one of the program's own failures (memory exhausted, say).
        std::fprintf(stderr, "spotlane-cli: %s\n", DisplayText(e.what()).c_str());
        return kExitFailed;
    }
    return 0;
}
