#pragma once

#include <optional>
#include <string>
#include <vector>

// A ClickHouse table and how long to wait for its server.
struct ClickHouseOptions {
    std::optional<std::string> table; // database.table; the public archive's by default
    long timeoutSeconds = 300;
    // Seconds between a scan's requests; none: the server's (5 s where the
    // user is read-only, as on the public copy).
    std::optional<double> requestInterval;
};

// The field texts given on the command line, committed in this order.
struct ScanOptions {
    std::optional<std::string> loc1, loc2, km1, km2, power, thresh, daylo, dayhi;
    bool toStdout = false;
    // Further outputs of the scan; "-" is standard output.
    std::optional<std::string> heatmap, gridCsv, json;
    // The map of the path; the whole world instead of the path's extent.
    std::optional<std::string> map;
    bool mapWorld = false;
    // A range of months ("YYYY-MM", both or neither), scanned from the
    // library; and the outputs only a range has.
    std::optional<std::string> from, to;
    std::optional<std::string> byMonth, seasonMap;
    // The range from a ClickHouse server instead of the library.
    std::optional<std::string> clickhouse;
    ClickHouseOptions server;
    // The picture's margin colours, "LO:HI" in dB.
    std::optional<std::string> marginScale;
    // The bands the pictures show (ParsePictureBands).
    std::optional<std::string> bands;
};

// The usage error of the range options (a malformed month, only one end,
// --from after --to, a range-only output without a range), or none; the
// options named with `prefix` ("--b-" for a comparison's side B).
std::optional<std::string> RangeUsageError(const ScanOptions& options,
                                           const std::string& prefix = "--");

// How many of the scan's outputs go to standard output (at most one may).
int StandardOutputCount(const ScanOptions& options);

// Each command works in `dir` and throws AppError on failure.
void ImportCommand(const std::string& dir, const std::string& csvPath);
void ScanCommand(const std::string& dir, const ScanOptions& options);
// Imports archives into the library of months, one input after another,
// with a line of what each stored on standard output.
void AddCommand(const std::string& dir, const std::vector<std::string>& inputs);
// One line per month of the library, oldest first.
void MonthsCommand(const std::string& dir);
// The scan of a range of the library (--from, --to), with the settings the
// options gave.
struct PathSettings;
void ScanRangeCommand(const std::string& dir, const ScanOptions& options,
                      const PathSettings& settings);
// The same range answered by the ClickHouse server of options.clickhouse.
void ScanClickHouseCommand(const std::string& dir, const ScanOptions& options,
                           const PathSettings& settings);
// The answers of those two scans, their progress on the terminal after
// `label`. Fail with AppError.
struct RangeAnswer;
RangeAnswer ScanLibraryRange(const std::string& dir, const ScanOptions& options,
                             const PathSettings& settings, const std::string& label);
RangeAnswer ScanClickHouseRange(const ScanOptions& options, const PathSettings& settings,
                                const std::string& label);
// The usage error of --clickhouse, --table and --timeout, or none.
std::optional<std::string> ClickHouseUsageError(const std::optional<std::string>& url,
                                                const ClickHouseOptions& options, bool haveRange);
// Loads archives into the table of the server at `url`.
void LoadCommand(const std::string& dir, const std::string& url, const ClickHouseOptions& options,
                 const std::vector<std::string>& archives);
