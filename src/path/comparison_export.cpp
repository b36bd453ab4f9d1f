/*
 * Writes a Comparison as a text report, as CSV and as JSON. All three take their differences from
 * Comparison::at, so a cell without one is blank or marked in each by the same rule. The report
 * walks the fixed kBandCount bands and shows whole dB, while the exports list the bands
 * comparedBands picks and keep the unrounded values.
 */
#include "path/comparison_export.h"

#include <cstdlib>

#include "path/grid_export.h"
#include "path/range_export.h"
#include "path/report.h"

namespace {

// Empty for a cell without spots, which also avoids dividing by 0. From one spot on there is a
// mean, even where the cell has too few for a difference.
std::string meanText(const PathCell& cell) {
    if (cell.count == 0)
        return "";
    return ShortestText(static_cast<double>(cell.sum) / static_cast<double>(cell.count));
}

// to_string writes the minus itself, so only the plus has to be added; 0 stays unsigned.
std::string signedWholeDb(int64_t db) {
    return db > 0 ? "+" + std::to_string(db) : std::to_string(db);
}

std::string sideLines(const char* name, const ComparedSide& side) {
    const PathSettings& s = side.settings;
    std::string out = std::string(name) + ": " + PathText(s) + "\n   " + ScopeText(s, side.scope);
    if (!side.missing.empty())
        out += " (missing: " + MissingMonthsText(side.missing) + ")";
    out += "\n   power " + FormatReal(s.power, 1, 0) + " W, S/N threshold " +
           std::to_string(s.thresh) + " dB: " + std::to_string(side.totals.matchCount) +
           " spots found between the regions of " + std::to_string(side.totals.records) + " read\n";
    return out;
}

// "  +3*", "  -12 ", "    - ": five columns a cell.
std::string differenceCell(const std::optional<CellDifference>& d) {
    if (!d)
        return FormatChar('-', 4) + " ";
    // The star follows the unrounded difference, so a cell can read "0*": 0.4 dB with an error of
    // 0.1 rounds to 0 but is significant.
    return FormatText(signedWholeDb(d->rounded()), 4) + (d->significant ? "*" : " ");
}

// Ends a line of the grid without the spaces of its last column.
void endLine(std::string& out) {
    // Only spaces go, so a star in the last column stays.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    out += '\n';
}

} // namespace

std::string ComparisonReport(const Comparison& c) {
    std::string out = "Comparison of two scans: B - A\n\n";
    out += sideLines("A", c.a) + sideLines("B", c.b) + "\n";
    // The sign is put into words, so the number is printed without it: an offset of -3 reads "3 dB
    // below". With equal offsets the paragraph is left out.
    if (const int64_t offset = c.marginOffset(); offset != 0)
        out += "B's power and threshold are its own, and so are its margins: each is " +
               std::to_string(std::llabs(offset)) + " dB " + (offset > 0 ? "above" : "below") +
               " what A's settings make of the same spot, and every difference holds that.\n\n";
    out += "Mean margin of B less that of A, dB, where both have at least 4 spots;\n"
           "* where the difference is at least twice its standard error:\n\n";
    out += "   UTC";
    for (int hour = 0; hour < kHourCount; ++hour)
        out += FormatInt(hour, 4) + " ";
    endLine(out);
    // The six characters before the underscores match the width of "   UTC" above and of the band
    // label with its "| " below; the 5 per hour match differenceCell. A change to one width must
    // be made in all of them.
    out += "Band _" + std::string(5 * kHourCount, '_') + "\n";
    int compared = 0;
    int higher = 0;
    int lower = 0;
    for (int band = 1; band <= kBandCount; ++band) {
        out += FormatInt(BandMetres[static_cast<std::size_t>(band - 1)], 4) + "| ";
        for (int hour = 0; hour < kHourCount; ++hour) {
            const std::optional<CellDifference> d = c.at(hour, band);
            out += differenceCell(d);
            if (d) {
                ++compared;
                // Each condition adds 0 or 1. A difference that is not significant counts only in
                // `compared`, so higher and lower need not add up to it.
                higher += d->significant && d->db > 0;
                lower += d->significant && d->db < 0;
            }
        }
        endLine(out);
    }
    out += "\n" + std::to_string(compared) + " cells compared: B is higher beyond chance in " +
           std::to_string(higher) + ", lower in " + std::to_string(lower) + ".\n";
    return out;
}

namespace {

// The bands the exports list: as a scan's, those of both sides' spots.
std::vector<int> comparedBands(const Comparison& c) {
    // Merged in a copy, as add changes its grid and the comparison must stay as it is. The merged
    // grid lets a band count that only one side has spots in.
    PathGrid both = c.a.grid;
    both.add(c.b.grid);
    return ExportBands(both);
}

} // namespace

std::string ComparisonCsv(const Comparison& c) {
    const CsvScopeColumns a = ScopeColumns(c.a.settings, c.a.scope, "a_");
    const CsvScopeColumns b = ScopeColumns(c.b.settings, c.b.scope, "b_");
    // The scope headers, like the values at the end of each row, bring their own leading commas,
    // so none is added before them.
    std::string out = "band_m,hour_utc,a_spots,a_margin_db_mean,b_spots,b_margin_db_mean,diff_db,"
                      "diff_db_se" +
                      a.header + b.header + "\n";
    for (const int band : comparedBands(c))
        for (int hour = 0; hour < kHourCount; ++hour) {
            const PathCell& cellA = c.a.grid.at(hour, band);
            const PathCell& cellB = c.b.grid.at(hour, band);
            const std::optional<CellDifference> d = c.at(hour, band);
            // A missing difference leaves its two fields empty but keeps their commas, so the
            // columns stay aligned. With 3 spots in A and 10 in B, both means are filled and
            // diff_db and diff_db_se are blank.
            out += std::to_string(AnswerBandMetres(band)) + ',' + std::to_string(hour) + ',' +
                   std::to_string(cellA.count) + ',' + meanText(cellA) + ',' +
                   std::to_string(cellB.count) + ',' + meanText(cellB) + ',' +
                   (d ? ShortestText(d->db) : "") + ',' + (d ? ShortestText(d->se) : "") +
                   a.values + b.values + '\n';
        }
    return out;
}

std::string ComparisonJson(const Comparison& c) {
    // Each side is the document a scan's --json writes, less its last line
    // feed.
    const auto side = [](const ComparedSide& s) {
        std::string doc = GridJson(s.settings, s.totals, s.grid, s.scope);
        // Relies on GridJson ending its text with a line feed; if that changed, this would cut off
        // a character of the document itself.
        doc.pop_back();
        return doc;
    };
    std::string out = "{\n\"a\": " + side(c.a) + ",\n\"b\": " + side(c.b) + ",\n";
    out += "\"margin_offset_db\": " + std::to_string(c.marginOffset()) + ",\n";
    out += "\"difference\": [\n";
    // Empty before the first entry and a comma with a line feed from then on, so no comma trails
    // the last entry, which JSON would not allow.
    const char* separator = "";
    for (const int band : comparedBands(c))
        for (int hour = 0; hour < kHourCount; ++hour) {
            const std::optional<CellDifference> d = c.at(hour, band);
            out += separator;
            // Without a difference the three numbers are null, yet "significant" is still a plain
            // false, so a reader must look at diff_db to tell "not compared" from "not
            // significant".
            out += "  {\"band_m\": " + std::to_string(AnswerBandMetres(band)) +
                   ", \"hour_utc\": " + std::to_string(hour) +
                   ", \"diff_db\": " + (d ? ShortestText(d->db) : "null") +
                   ", \"diff_db_se\": " + (d ? ShortestText(d->se) : "null") +
                   ", \"diff_db_report\": " + (d ? std::to_string(d->rounded()) : "null") +
                   ", \"significant\": " + (d && d->significant ? "true" : "false") + "}";
            separator = ",\n";
        }
    out += "\n]\n}\n";
    return out;
}
