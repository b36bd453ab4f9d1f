#include "cli/scan_outputs.h"

#include "core/errors.h"

// This build has no Qt (the window was left out), and so nothing to draw with.
void CheckHeatMapName(const std::string&) {
    throw AppError("This spotlane-cli was built without Qt and draws no pictures");
}

void WriteHeatMap(const std::string& path, const PathSettings&, const ScanTotals&,
                  const PathGrid&) {
    CheckHeatMapName(path);
}
