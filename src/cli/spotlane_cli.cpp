// spotlane-cli: the import and the scan of the window, for batch use.
// Exit status: 0 done, 1 the command failed, 2 usage error.

#include <cstdio>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/compare_command.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "core/convert.h"
#include "core/errors.h"
#include "core/file_handle.h"
#include "core/settings.h"
#include "path/answer_bands.h"
#include "picture/margin_scale.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Every option's help names its value's unit and its default, in the same
// words: "(default 300)"; the scan's defaults are the window's start-up
// values, taken from where the window takes them.
std::string withDefault(const std::string& help, const std::string& value) {
    return help + " (default " + value + ")";
}

void addServerOptions(CLI::App& command, ClickHouseOptions& o) {
    command
        .add_option("--table", o.table,
                    withDefault("the ClickHouse table, database.table", "wspr.rx"))
        ->option_text("DB.TABLE");
    command
        .add_option("--timeout", o.timeoutSeconds,
                    withDefault("seconds without a byte to or from the ClickHouse server "
                                "before a request fails",
                                std::to_string(o.timeoutSeconds)))
        ->option_text("SECONDS");
}

// The options that make a scan's side: its path settings, its range of
// months and its server. A comparison's side A may also name them with
// "--a-" (`alias`); side B names them with "--b-" (`prefix`) and inherits
// every one it leaves out from A, so its help says so in place of the
// defaults.
void addSideOptions(CLI::App& command, ScanOptions& o, const std::string& prefix = "",
                    const std::string& alias = "") {
    const bool sideB = !prefix.empty();
    const PathSettings start = StartupSettings('.');
    const auto real = [](double value) { return RealToText(value, '.'); };
    const auto help = [&](const std::string& text, const std::string& value) {
        return sideB ? "side B: " + text + " (default A's)" : withDefault(text, value);
    };
    const auto name = [&](const char* option) {
        const std::string plain = "--" + prefix + option;
        return alias.empty() ? plain : plain + ",--" + alias + option;
    };
    command
        .add_option(name("loc1"), o.loc1,
                    help("station 1 locator, 4 or 6 characters", start.stn1ML))
        ->option_text("LOCATOR");
    command
        .add_option(name("loc2"), o.loc2,
                    help("station 2 locator, 4 or 6 characters", start.stn2ML))
        ->option_text("LOCATOR");
    command
        .add_option(name("km1"), o.km1,
                    help("radius around station 1 in km, 1 to 1000", real(start.km1)))
        ->option_text("KM");
    command
        .add_option(name("km2"), o.km2,
                    help("radius around station 2 in km, 1 to 1000", real(start.km2)))
        ->option_text("KM");
    command
        .add_option(name("power"), o.power,
                    help("reference transmit power in W", real(start.power)))
        ->option_text("W");
    command
        .add_option(name("thresh"), o.thresh,
                    help("S/N threshold in dB in 2500 Hz", std::to_string(start.thresh)))
        ->option_text("DB");
    command
        .add_option(name("daylo"), o.daylo,
                    help("first day of the month included", std::to_string(start.daylo)))
        ->option_text("DAY");
    command
        .add_option(name("dayhi"), o.dayhi,
                    help("last day of the month included", std::to_string(start.dayhi)))
        ->option_text("DAY");
    command
        .add_option(name("from"), o.from,
                    sideB ? std::string("side B: scan the library's months from this one "
                                        "(default A's)")
                          : std::string("scan the library's months from this one (default "
                                        "none: spotlane.dat)"))
        ->option_text("YYYY-MM");
    command.add_option(name("to"), o.to, "... up to this one")->option_text("YYYY-MM");
    command
        .add_option(name("clickhouse"), o.clickhouse,
                    std::string(sideB ? "side B: " : "") +
                        "with a range: scan the table of the ClickHouse server at this URL "
                        "instead of the library; public: the community's copy of the whole "
                        "archive")
        ->option_text("URL");
    if (sideB) {
        command
            .add_option(name("table"), o.server.table,
                        "side B: the ClickHouse table, database.table (default A's)")
            ->option_text("DB.TABLE");
        return;
    }
    addServerOptions(command, o.server);
    command
        .add_option("--request-interval", o.server.requestInterval,
                    "seconds between requests to the ClickHouse server (default 5 where the "
                    "user is read-only, as on the public copy, else 0)")
        ->option_text("SECONDS");
}

void addMarginScaleOption(CLI::App& command, std::optional<std::string>& marginScale) {
    command
        .add_option("--margin-scale", marginScale,
                    withDefault("the pictures' margin colours span LO to HI dB, clipped",
                                std::to_string(MarginScale{}.low) + ":" +
                                    std::to_string(MarginScale{}.high)))
        ->option_text("LO:HI");
}

void addScanOptions(CLI::App& scan, ScanOptions& o) {
    addSideOptions(scan, o);
    scan.add_flag("--stdout", o.toStdout, "also copy the report to standard output");
    scan.add_option("--heatmap", o.heatmap,
                    "also draw the heat maps, PNG or SVG by the ending (- SVG to standard output)")
        ->option_text("FILE");
    CLI::Option* map =
        scan.add_option(
                "--map", o.map,
                "also draw the map of the path, its regions and stations, PNG or SVG by the "
                "ending (- SVG to standard output)")
            ->option_text("FILE");
    scan.add_flag("--map-world", o.mapWorld, "the map shows the whole world, not the path")
        ->needs(map);
    addMarginScaleOption(scan, o.marginScale);
    scan.add_option("--bands", o.bands,
                    "the bands the pictures show, exactly these: wavelengths in metres (2200, "
                    "630, 160, 80, 60, 40, 30, 20, 17, 15, 12, 10, 6, 4, 2) and other, comma "
                    "separated, or all (default 160,80,60,40,30,20,17,15,12,10)")
        ->option_text("LIST");
    scan.add_option("--grid-csv", o.gridCsv, "also write the grid as CSV (- standard output)")
        ->option_text("FILE");
    scan.add_option("--json", o.json,
                    "also write settings, totals and grid as JSON (- standard output)")
        ->option_text("FILE");
    scan.add_option("--by-month", o.byMonth,
                    "with a range: also write the grid of every month as CSV (- standard output)")
        ->option_text("FILE");
    scan.add_option("--season-map", o.seasonMap,
                    "with a range: also draw the seasonal picture, PNG or SVG by the ending")
        ->option_text("FILE");
}

void addCompareOptions(CLI::App& compare, CompareOptions& o) {
    addSideOptions(compare, o.a, "", "a-");
    addSideOptions(compare, o.bChanges, "b-");
    compare.add_flag("--b-library", o.bLibrary,
                     "side B: its range from the library, though A's is a server's");
    compare.add_flag("--b-dat", o.bRecordFile, "side B: spotlane.dat, though A scans a range");
    compare
        .add_option("--report", o.report,
                    withDefault("write the text report to FILE", "- standard output"))
        ->option_text("FILE");
    compare
        .add_option("--heatmap", o.heatmap,
                    "also draw A, B and B - A, PNG or SVG by the ending (- SVG to standard "
                    "output)")
        ->option_text("FILE");
    addMarginScaleOption(compare, o.marginScale);
    compare
        .add_option("--grid-csv", o.gridCsv,
                    "also write both grids and the difference as CSV (- standard output)")
        ->option_text("FILE");
    compare
        .add_option("--json", o.json,
                    "also write both sides and the difference as JSON (- standard output)")
        ->option_text("FILE");
}

// A malformed --margin-scale is a usage error, found before any file is
// touched.
std::optional<std::string> marginScaleUsageError(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    try {
        ParseMarginScale(*text);
    } catch (const AppError& e) {
        return e.message();
    }
    return std::nullopt;
}

std::optional<std::string> bandsUsageError(const std::optional<std::string>& text) {
    std::string error;
    if (text && !ParsePictureBands(*text, error))
        return "--bands: " + error;
    return std::nullopt;
}

// Writes one message line on standard error, `shown` being safe for a
// terminal already. fwrite, not %s: the text may hold an escaped zero byte.
void printLine(const std::string& shown) {
    const std::string line = "spotlane-cli: " + shown + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Help and version text, written and closed like any other output.
int printInfo(const CLI::App& app, const CLI::Error& e) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = app.exit(e, out, err);
    try {
        WriteStandardOutput(out.str());
        CloseStandardOutput();
    } catch (const AppError& failure) {
        printLine(TerminalMessage(failure));
        return kExitFailed;
    }
    std::fputs(err.str().c_str(), stderr);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    FillClosedStandardDescriptors();
    IgnoreFileSizeSignal();

    CLI::App app{"spotlane-cli: WSPR spots evaluated over a path between two regions"};
    app.set_version_flag("--version", "spotlane-cli " SPOTLANE_VERSION);
    app.require_subcommand(1);

    std::string dir = ".";
    app.add_option("-C", dir, withDefault("work in DIR", "the current directory"))
        ->option_text("DIR");

    std::string csvPath;
    CLI::App* import = app.add_subcommand(
        "import",
        "convert a monthly CSV file, also as .csv.gz or .zip, into spotlane.dat (- reads standard "
        "input)");
    import->add_option("CSVFILE", csvPath, "the monthly spot archive")
        ->type_name("FILE")
        ->required();

    std::vector<std::string> addInputs;
    CLI::App* add = app.add_subcommand(
        "add", "import archives (.csv, .csv.gz, .zip, - for standard input) into the library of "
               "months, one record file per month");
    add->add_option("ARCHIVE", addInputs, "monthly spot archives")->type_name("FILE")->required();
    CLI::App* months = app.add_subcommand("months", "list the months of the library");

    ScanOptions scanOptions;
    CLI::App* scan =
        app.add_subcommand("scan", "evaluate spotlane.dat over the path and write spotlane.txt");
    addScanOptions(*scan, scanOptions);

    CompareOptions compareOptions;
    CLI::App* compare = app.add_subcommand(
        "compare", "scan two sides, A and B, and write the difference B - A per band and hour; B "
                   "is A with what the --b- options change");
    addCompareOptions(*compare, compareOptions);

    std::string loadUrl;
    ClickHouseOptions loadOptions;
    std::vector<std::string> archives;
    CLI::App* load = app.add_subcommand(
        "load", "load archives (.csv, .csv.gz, .zip, - for standard input) into a ClickHouse "
                "table; a month an archive holds replaces that month of the table");
    load->add_option("--clickhouse", loadUrl, "the ClickHouse server's URL")
        ->option_text("URL")
        ->required();
    addServerOptions(*load, loadOptions);
    load->add_option("ARCHIVE", archives, "monthly spot archives")->type_name("FILE")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return printInfo(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return printInfo(app, e);
    } catch (const CLI::CallForVersion& e) {
        return printInfo(app, e);
    } catch (const CLI::ParseError& e) {
        printLine(TerminalText(e.what()));
        std::fprintf(
            stderr,
            "usage: spotlane-cli [-C DIR] import CSVFILE | add ARCHIVE... | months | scan "
            "[--loc1 LOCATOR] [--loc2 LOCATOR] [--km1 KM] [--km2 KM] [--power W] [--thresh DB] "
            "[--daylo DAY] [--dayhi DAY] "
            "[--stdout] [--heatmap FILE] [--map FILE [--map-world]] [--margin-scale LO:HI] "
            "[--bands LIST] [--grid-csv FILE] "
            "[--json FILE] [--from YYYY-MM --to YYYY-MM [--by-month FILE] [--season-map "
            "FILE] [--clickhouse URL|public [--table DB.TABLE] [--timeout SECONDS] "
            "[--request-interval SECONDS]]] | compare [the scan's path and range options] "
            "[--b-OPTION VALUE]... [--b-library | --b-dat] [--report FILE] [--heatmap FILE] "
            "[--grid-csv FILE] [--json FILE] | load "
            "--clickhouse URL [--table DB.TABLE] [--timeout SECONDS] ARCHIVE...\n");
        return kExitUsage;
    }
    if (*scan) {
        std::optional<std::string> error = RangeUsageError(scanOptions);
        if (!error)
            error = marginScaleUsageError(scanOptions.marginScale);
        if (!error)
            error = bandsUsageError(scanOptions.bands);
        if (!error)
            error = ClickHouseUsageError(scanOptions.clickhouse, scanOptions.server,
                                         scanOptions.from.has_value());
        if (error) {
            printLine(TerminalText(*error));
            return kExitUsage;
        }
    }
    if (*compare) {
        std::optional<std::string> error = CompareUsageError(compareOptions);
        if (!error)
            error = marginScaleUsageError(compareOptions.marginScale);
        if (error) {
            printLine(TerminalText(*error));
            return kExitUsage;
        }
    }
    if (*load) {
        if (const auto error = ClickHouseUsageError(loadUrl, loadOptions, true)) {
            printLine(TerminalText(*error));
            return kExitUsage;
        }
    }
    if (*scan && StandardOutputCount(scanOptions) > 1) {
        std::fprintf(stderr, "spotlane-cli: only one output can go to standard output\n");
        return kExitUsage;
    }

    try {
        if (*import)
            ImportCommand(dir, csvPath);
        else if (*load)
            LoadCommand(dir, loadUrl, loadOptions, archives);
        else if (*add)
            AddCommand(dir, addInputs);
        else if (*months)
            MonthsCommand(dir);
        else if (*compare)
            CompareCommand(dir, compareOptions);
        else
            ScanCommand(dir, scanOptions);
        // What did not reach standard output is a failure like any other.
        CloseStandardOutput();
    } catch (const AppError& e) {
        printLine(TerminalMessage(e));
        return kExitFailed;
    } catch (const std::exception& e) {
        // Not one of the program's own failures (memory exhausted, say).
        printLine(TerminalText(DisplayText(e.what())));
        return kExitFailed;
    }
    return 0;
}
