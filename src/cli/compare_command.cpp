/*
 * Compares two scans, A and B, where B starts as a copy of A's options and takes over the changes
 * given for it. CompareUsageError judges the options of both sides; CompareCommand checks the
 * outputs, scans A and then B, and writes the results from one Comparison. Both get B's options
 * from SideB, so what is judged is what is scanned.
 */
#include "cli/compare_command.h"

#include <cerrno>
#include <filesystem>

#include "cli/range_outputs.h"
#include "cli/scan_outputs.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "cli/working_paths.h"
#include "core/errors.h"
#include "path/comparison_export.h"
#include "path/scan.h"
#include "records/month_note.h"
#include "records/spot_file.h"

namespace {

// T is an optional: an empty one leaves the value alone, so a change can replace one of A's
// settings but not remove it.
template <typename T> void replaceIfGiven(T& value, const T& given) {
    if (given)
        value = given;
}

// Runs a side's step; its AppError comes out naming the side, as the
// terminal shows it.
template <typename Step> auto namingSide(const char* side, Step step) {
    try {
        // CommandCancelled is caught ahead of AppError so that a cancellation passes through
        // unchanged, with no side named.
        return step();
    } catch (const CommandCancelled&) {
        throw;
    } catch (const AppError& e) {
        throw AppError(std::string("side ") + side + ": " + TerminalMessage(e));
    }
}

ComparedSide scanSide(const std::string& dir, const ScanOptions& o, const char* name) {
    const std::string side = std::string("side ") + name + ": ";
    ComparedSide answer;
    answer.settings = ScanSettings(o, side);
    // A start month selects a range, from the server if one is named and otherwise from the
    // library; without it the record file is scanned.
    if (o.from) {
        const RangeAnswer range =
            o.clickhouse ? ScanClickHouseRange(o, answer.settings, side + "ClickHouse:")
                         : ScanLibraryRange(dir, o, answer.settings, side + "scanning");
        answer.totals = range.totals();
        answer.grid = range.grid();
        answer.scope = RangeScope(range);
        answer.missing = range.missing;
        return answer;
    }
    SpotRecord record{};
    TerminalProgress progress(side + "scanning");
    try {
        answer.totals = ScanRecordFile(dir, answer.settings, answer.grid, record, progress);
    } catch (AppError& e) {
        // Message and file name must both match, so another missing file gets no note. The note
        // goes on the caught object itself, which is then rethrown.
        if (e.message() == FileErrorMessage(ENOENT) &&
            std::filesystem::path(e.subject()).filename() == kSpotFileName)
            e.setNote("Import a monthly archive first");
        throw;
    }
    answer.scope = RecordFileScope(ReadMonthNote(dir));
    return answer;
}

// The outputs as a scan's, for the checks a scan makes of its outputs.
ScanOptions outputsOf(const CompareOptions& o) {
    ScanOptions outputs;
    outputs.heatmap = o.heatmap;
    outputs.gridCsv = o.gridCsv;
    outputs.json = o.json;
    return outputs;
}

std::optional<std::string> sideError(const ScanOptions& side, const char* name,
                                     const std::string& optionPrefix) {
    std::optional<std::string> error = RangeUsageError(side, optionPrefix);
    if (!error)
        error = ClickHouseUsageError(side.clickhouse, side.server, side.from.has_value());
    if (error)
        return std::string("side ") + name + ": " + *error;
    return std::nullopt;
}

} // namespace

ScanOptions SideB(const CompareOptions& o) {
    ScanOptions b = o.a;
    const ScanOptions& c = o.bChanges;
    // Fields merge one by one: with A from January to March and only a start of February for B, B
    // scans February to March.
    for (auto field :
         {&ScanOptions::loc1, &ScanOptions::loc2, &ScanOptions::km1, &ScanOptions::km2,
          &ScanOptions::power, &ScanOptions::thresh, &ScanOptions::daylo, &ScanOptions::dayhi,
          &ScanOptions::from, &ScanOptions::to, &ScanOptions::clickhouse})
        replaceIfGiven(b.*field, c.*field);
    replaceIfGiven(b.server.table, c.server.table);
    // Comes after the merge, to clear what was inherited from A. The table goes with the server
    // because ClickHouseUsageError refuses a table without one.
    if (o.bLibrary) {
        b.clickhouse.reset();
        b.server.table.reset();
    }
    if (o.bRecordFile) {
        b.from.reset();
        b.to.reset();
        b.clickhouse.reset();
        b.server.table.reset();
    }
    return b;
}

std::optional<std::string> CompareUsageError(const CompareOptions& o) {
    const ScanOptions& c = o.bChanges;
    if (o.bRecordFile && (c.from || c.to || c.clickhouse || o.bLibrary))
        return std::string("side B: --b-dat scans spotlane.dat, so it takes no --b-from, "
                           "--b-to, --b-clickhouse or --b-library");
    // Looks at the changes as given: in SideB's result the server is already dropped and the
    // contradiction hidden.
    if (o.bLibrary && c.clickhouse)
        return std::string("side B: --b-library and --b-clickhouse name two sources");
    if (auto error = sideError(o.a, "A", "--"))
        return error;
    const ScanOptions b = SideB(o);
    if (o.bLibrary && !b.from)
        return std::string("side B: --b-library needs a range of months (--from and --to, or "
                           "--b-from and --b-to)");
    if (auto error = sideError(b, "B", "--b-"))
        return error;
    // The report counts as 1 by default, so a JSON output of "-" makes 2 and is refused; with the
    // report in a file it is 1 and passes.
    int toStandardOutput = o.report == "-" ? 1 : 0;
    for (const auto* output : {&o.heatmap, &o.gridCsv, &o.json})
        toStandardOutput += *output && **output == "-";
    if (toStandardOutput > 1)
        return std::string("only one output can go to standard output: the report goes there "
                           "unless --report names a file");
    return std::nullopt;
}

void CompareCommand(const std::string& dir, const CompareOptions& o) {
    // Outputs and margin scale are checked ahead of the scans, and no output is written until both
    // sides have succeeded.
    CheckScanOutputs(dir, outputsOf(o));
    if (o.report != "-")
        RefuseOwnFile(dir, o.report);
    const MarginScale margins = o.marginScale ? ParseMarginScale(*o.marginScale) : MarginScale();
    Comparison comparison;
    comparison.a = namingSide("A", [&] { return scanSide(dir, o.a, "A"); });
    comparison.b = namingSide("B", [&] { return scanSide(dir, SideB(o), "B"); });
    WriteOutput(PathInDir(dir, o.report), ComparisonReport(comparison));
    if (o.heatmap)
        WriteCompareMap(PathInDir(dir, *o.heatmap), comparison, margins);
    if (o.gridCsv)
        WriteOutput(PathInDir(dir, *o.gridCsv), ComparisonCsv(comparison));
    if (o.json)
        WriteOutput(PathInDir(dir, *o.json), ComparisonJson(comparison));
}
