#include "cli/range_outputs.h"

#include <filesystem>

#include "cli/scan_outputs.h"
#include "cli/scan_summary.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "cli/working_paths.h"
#include "core/errors.h"
#include "path/open_hours.h"
#include "path/range_export.h"
#include "path/report.h"
#include "records/month_library.h"
#include "records/spot_file.h"

namespace fs = std::filesystem;

void CheckScanOutputs(const std::string& dir, const ScanOptions& o) {
    for (const auto* output : {&o.heatmap, &o.gridCsv, &o.json, &o.byMonth, &o.seasonMap, &o.map})
        if (*output && **output != "-")
            RefuseOwnFile(dir, **output);
    if (o.heatmap)
        CheckHeatMapName(*o.heatmap);
    if (o.seasonMap)
        CheckHeatMapName(*o.seasonMap);
    if (o.map)
        CheckHeatMapName(*o.map);
}

void WriteRangeOutputs(const std::string& dir, const ScanOptions& o, const PathSettings& s,
                       const RangeAnswer& answer) {
    const std::string report = WriteRangeReport(dir, s, answer);
    if (o.toStdout)
        WriteStandardOutput(report);
    const PathGrid grid = answer.grid();
    const MarginScale margins = o.marginScale ? ParseMarginScale(*o.marginScale) : MarginScale();
    const PictureBands bands = ScanPictureBands(o);
    if (o.heatmap)
        WriteHeatMap(PathInDir(dir, *o.heatmap), s, answer.totals(), grid, RangeScope(answer),
                     margins, bands);
    if (o.gridCsv)
        WriteOutput(PathInDir(dir, *o.gridCsv), RangeGridCsv(s, answer));
    if (o.json)
        WriteOutput(PathInDir(dir, *o.json), RangeJson(s, answer));
    if (o.byMonth)
        WriteOutput(PathInDir(dir, *o.byMonth), ByMonthCsv(s, answer));
    if (o.seasonMap)
        WriteSeasonMap(PathInDir(dir, *o.seasonMap), s, answer, margins, bands);
    if (o.map)
        WriteMap(PathInDir(dir, *o.map), s, answer.stations().stations(), RangeScope(answer),
                 o.mapWorld);
    PrintScanSummary(answer.totals(), grid, answer.missing,
                     o.toStdout ? OpenHoursText(grid, s) : std::string());
}
