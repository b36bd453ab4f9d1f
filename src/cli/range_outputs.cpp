#include "cli/range_outputs.h"

#include <filesystem>

#include "cli/scan_outputs.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "core/errors.h"
#include "import/spot_file.h"
#include "path/range_export.h"
#include "path/report.h"
#include "records/month_library.h"

namespace {

namespace fs = std::filesystem;

// -C means working in DIR: a relative output path is found there too.
std::string inDir(const std::string& dir, const std::string& path) {
    if (path == "-" || fs::path(path).is_absolute())
        return path;
    return (fs::path(dir) / path).string();
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code failed;
    return fs::weakly_canonical(a, failed) == fs::weakly_canonical(b, failed);
}

// The named outputs of a range scan, each with its option's name.
template <typename Visit> void forEachNamedOutput(const ScanOptions& o, Visit visit) {
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--heatmap", &o.heatmap},
        {"--grid-csv", &o.gridCsv},
        {"--json", &o.json},
        {"--by-month", &o.byMonth},
        {"--season-map", &o.seasonMap}};
    for (const auto& [option, name] : outputs)
        if (*name && **name != "-")
            visit(option, **name);
}

} // namespace

void CheckRangeOutputs(const std::string& dir, const ScanOptions& o) {
    forEachNamedOutput(o, [&dir](const char* option, const std::string& name) {
        const fs::path path = inDir(dir, name);
        const bool ours = IsLibraryFile(dir, path.string()) ||
                          sameFile(path, fs::path(dir) / kSpotFileName) ||
                          sameFile(path, fs::path(dir) / kReportFileName);
        if (ours)
            throw AppError(std::string(option) + " '" + ShortInput(name) +
                           "' would overwrite a file of spotlane's own; choose another name");
    });
    if (o.heatmap)
        CheckHeatMapName(*o.heatmap);
    if (o.seasonMap)
        CheckHeatMapName(*o.seasonMap);
}

void WriteRangeOutputs(const std::string& dir, const ScanOptions& o, const PathSettings& s,
                       const RangeAnswer& answer) {
    const std::string report = WriteRangeReport(dir, s, answer);
    if (o.toStdout)
        WriteStandardOutput(report);
    const PathGrid grid = answer.grid();
    if (o.heatmap)
        WriteHeatMap(inDir(dir, *o.heatmap), s, answer.totals(), grid,
                     o.marginScale ? ParseMarginScale(*o.marginScale) : MarginScale());
    if (o.gridCsv)
        WriteOutput(inDir(dir, *o.gridCsv), RangeGridCsv(answer));
    if (o.json)
        WriteOutput(inDir(dir, *o.json), RangeJson(s, answer));
    if (o.byMonth)
        WriteOutput(inDir(dir, *o.byMonth), ByMonthCsv(answer));
    if (o.seasonMap)
        WriteSeasonMap(inDir(dir, *o.seasonMap), s, answer);
}
