#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "cli/range_outputs.h"
#include "cli/scan_outputs.h"
#include "cli/scan_summary.h"
#include "cli/standard_output.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "cli/working_paths.h"
#include "core/convert.h"
#include "core/errors.h"
#include "core/settings.h"
#include "path/grid_export.h"
#include "path/open_hours.h"
#include "path/report.h"
#include "path/scan.h"
#include "records/month_note.h"
#include "records/spot_file.h"

namespace {

void commitLocatorOption(PathSettings& s, Station station, const std::optional<std::string>& text,
                         char sep, const std::string& side) {
    if (!text)
        return;
    if (CommitLocator(s, station, *text, sep).valid)
        return;
    const std::string line = "spotlane-cli: warning: " + side +
                             TerminalText("'" + ShortInput(*text) + "' is not a valid locator") +
                             "; the scan uses the coordinates it left\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void writeExtraOutputs(const std::string& dir, const ScanOptions& o, const PathSettings& s,
                       const ScanTotals& totals, const PathGrid& grid, const AnswerScope& scope,
                       const StationTally& stations) {
    if (o.heatmap)
        WriteHeatMap(PathInDir(dir, *o.heatmap), s, totals, grid, scope,
                     o.marginScale ? ParseMarginScale(*o.marginScale) : MarginScale(),
                     ScanPictureBands(o));
    if (o.gridCsv)
        WriteOutput(PathInDir(dir, *o.gridCsv), GridCsv(grid, s, ScopeColumns(s, scope)));
    if (o.json || o.map) {
        const Stations shown = stations.stations();
        if (o.json)
            WriteOutput(PathInDir(dir, *o.json), GridJson(s, totals, grid, scope, &shown));
        if (o.map)
            WriteMap(PathInDir(dir, *o.map), s, shown, scope, o.mapWorld);
    }
}

} // namespace

int StandardOutputCount(const ScanOptions& o) {
    int count = o.toStdout ? 1 : 0;
    for (const auto* output : {&o.heatmap, &o.gridCsv, &o.json, &o.byMonth, &o.seasonMap, &o.map})
        if (*output && **output == "-")
            ++count;
    return count;
}

PathSettings ScanSettings(const ScanOptions& o, const std::string& side) {
    const char sep = UserDecimalSeparator();
    PathSettings s = StartupSettings(sep);
    commitLocatorOption(s, Station::One, o.loc1, sep, side);
    commitLocatorOption(s, Station::Two, o.loc2, sep, side);
    if (o.km1)
        CommitRadius(s, Station::One, *o.km1, sep);
    if (o.km2)
        CommitRadius(s, Station::Two, *o.km2, sep);
    if (o.power)
        CommitPower(s, *o.power, sep);
    if (o.thresh)
        CommitThreshold(s, *o.thresh);
    if (o.daylo)
        CommitDayLo(s, *o.daylo);
    if (o.dayhi)
        CommitDayHi(s, *o.dayhi);
    return s;
}

PictureBands ScanPictureBands(const ScanOptions& o) {
    std::string error;
    const std::optional<PictureBands> bands =
        o.bands ? ParsePictureBands(*o.bands, error) : std::nullopt;
    if (o.bands && !bands)
        throw AppError(error);
    return bands ? *bands : DefaultPictureBands();
}

void ScanCommand(const std::string& dir, const ScanOptions& o) {
    const PathSettings s = ScanSettings(o);
    if (o.clickhouse) {
        ScanClickHouseCommand(dir, o, s);
        return;
    }
    if (o.from) {
        ScanRangeCommand(dir, o, s);
        return;
    }

    CheckScanOutputs(dir, o);

    PathGrid grid;
    SpotRecord record{};
    std::string report;
    ScanTotals totals;
    StationTally stations;
    {
        TerminalProgress progress("scanning");
        try {
            // Only an output that shows the stations has the scan count them.
            report = RunScan(dir, s, grid, record, progress, &totals,
                             o.json || o.map ? &stations : nullptr);
        } catch (AppError& e) {
            if (e.message() == FileErrorMessage(ENOENT) &&
                std::filesystem::path(e.subject()).filename() == kSpotFileName)
                e.setNote("Import a monthly archive first");
            throw;
        }
    }
    if (o.toStdout)
        WriteStandardOutput(report);
    writeExtraOutputs(dir, o, s, totals, grid, RecordFileScope(ReadMonthNote(dir)), stations);
    PrintScanSummary(totals, grid, {}, o.toStdout ? OpenHoursText(grid, s) : std::string());
}
