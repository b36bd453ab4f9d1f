#pragma once

#include <optional>
#include <string>

#include "cli/commands.h"
#include "path/comparison.h"
#include "picture/margin_scale.h"

// spotlane-cli compare: two scans, A and B, cell by cell. A is written as
// the scan options; B as --b- options that change only what differs from A.
struct CompareOptions {
    ScanOptions a;
    // The --b- options as given: each one set replaces A's.
    ScanOptions bChanges;
    bool bLibrary = false;    // B's range from the library, though A's is a server's
    bool bRecordFile = false; // B from spotlane.dat, though A scans a range
    // The outputs: the text report ("-": standard output), the three maps,
    // the grid as CSV and everything as JSON.
    std::string report = "-";
    std::optional<std::string> heatmap, gridCsv, json, marginScale;
};

// B's scan options: A's with what the --b- options change.
ScanOptions SideB(const CompareOptions& options);

// The usage error of either side's options, naming the side ("side B: ..."
// with B's options as --b-...), or of the outputs; none when all is well.
std::optional<std::string> CompareUsageError(const CompareOptions& options);

// Scans both sides in `dir`, A first, and writes the outputs. A failure of a
// side's scan names the side ("side B: ..."). Fails with AppError.
void CompareCommand(const std::string& dir, const CompareOptions& options);

// The three maps to `path`, drawn by the picture module (see WriteHeatMap).
void WriteCompareMap(const std::string& path, const Comparison& comparison,
                     const MarginScale& margins);
