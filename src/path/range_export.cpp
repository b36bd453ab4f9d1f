#include "path/range_export.h"

#include <fcntl.h>

#include "core/file_handle.h"
#include "path/grid_export.h"
#include "path/report.h"

namespace {

constexpr const char* kEol = "\r\n";

std::string jsonMonth(YearMonth m) {
    return "\"" + m.text() + "\"";
}

} // namespace

std::string RangeText(YearMonth from, YearMonth to) {
    return from == to ? from.text() : from.text() + " to " + to.text();
}

std::string MissingMonthsText(const std::vector<YearMonth>& missing) {
    std::string out;
    for (std::size_t i = 0; i < missing.size();) {
        std::size_t last = i;
        while (last + 1 < missing.size() && missing[last + 1].key() == missing[last].key() + 1)
            ++last;
        if (!out.empty())
            out += ", ";
        out += RangeText(missing[i], missing[last]);
        i = last + 1;
    }
    return out;
}

std::string RangeReport(const PathSettings& settings, const RangeAnswer& answer) {
    const PathGrid grid = answer.grid();
    const ScanTotals totals = answer.totals();
    std::string out = "Summary of wspr reports for " + RangeText(answer.from, answer.to);
    if (!answer.missing.empty())
        out += " (missing: " + MissingMonthsText(answer.missing) + ")";
    out += kEol;
    // Lines 2 to 6 as a one-month report has them.
    const std::string opening = ReportOpening(settings);
    out += opening.substr(opening.find(kEol) + 2);
    out += FormatInt(totals.thousands, 1) + "k spots were read from " + answer.source +
           " from which " + FormatInt(totals.matchCount, 1) +
           " were found between the two regions." + kEol;
    // Lines 8 to 37 as a one-month report has them.
    const std::string closing = ReportClosing(settings, totals.thousands, totals.matchCount, grid);
    out += closing.substr(closing.find(kEol) + 2);
    return out;
}

std::string RangeGridCsv(const PathSettings& settings, const RangeAnswer& answer) {
    return GridCsv(answer.grid(), settings, ScopeColumns(settings, RangeScope(answer)));
}

std::string ByMonthCsv(const PathSettings& settings, const RangeAnswer& answer) {
    const CsvScopeColumns scope = ScopeColumns(settings, RangeScope(answer));
    std::string out = std::string("month,") + kGridCsvHeader + scope.header + "\n";
    const std::vector<int> bands = ExportBands(answer.grid());
    for (const MonthGrid& m : answer.months)
        out += GridCsvRows(m.grid, settings, bands, m.month.text() + ",", scope.values);
    return out;
}

std::string RangeJson(const PathSettings& settings, const RangeAnswer& answer) {
    const PathGrid grid = answer.grid();
    const std::vector<int> bands = ExportBands(grid);
    const Stations stations = answer.stations().stations();
    std::string out = GridJson(settings, answer.totals(), grid, RangeScope(answer), &stations);
    // GridJson's document ends "\n  ]\n}\n": the range's fields go after its grid.
    out.resize(out.size() - 3);
    out += ",\n  \"range\": {\"from\": " + jsonMonth(answer.from) +
           ", \"to\": " + jsonMonth(answer.to) + "},\n";
    out += "  \"source\": " + JsonString(answer.source) + ",\n";
    out += "  \"missing\": [";
    const char* separator = "";
    for (const YearMonth& m : answer.missing) {
        out += separator + jsonMonth(m);
        separator = ", ";
    }
    out += "],\n  \"months\": [";
    separator = "\n";
    for (const MonthGrid& m : answer.months) {
        out += separator;
        out += "    {\"month\": " + jsonMonth(m.month) +
               ", \"records_read\": " + std::to_string(m.recordsRead) +
               ", \"matched\": " + std::to_string(m.matchCount) + ", \"grid\": [\n";
        out += GridJsonCells(m.grid, settings, bands, "      ");
        out += "\n    ]}";
        separator = ",\n";
    }
    out += answer.months.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string WriteRangeReport(const std::filesystem::path& dir, const PathSettings& settings,
                             const RangeAnswer& answer) {
    const std::string report = RangeReport(settings, answer);
    FileHandle file = FileHandle::createLocked((dir / kReportFileName).string(), O_WRONLY);
    file.writeAll(report.data(), report.size());
    file.close();
    return report;
}
