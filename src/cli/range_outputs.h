#pragma once

#include <string>

#include "cli/commands.h"
#include "core/settings.h"
#include "path/answer_bands.h"
#include "path/range_answer.h"
#include "picture/margin_scale.h"

// What a scan over a range of months writes, whichever source answered it:
// the library of months or a database. Both call these two in turn, so that
// their outputs cannot differ.

// Before any spot is read, for any scan: fails with AppError when an
// output's name would overwrite a month of the library, "spotlane.dat" or
// "spotlane.txt", or names a picture that cannot be written.
void CheckScanOutputs(const std::string& dir, const ScanOptions& options);

// Writes "spotlane.txt" in `dir` (the range's report, under the report's
// exclusive lock), copies it to standard output with --stdout, then every
// further output the options name: --grid-csv, --json, --by-month,
// --heatmap (the two maps of the whole range) and --season-map; last the
// summary line on standard error.
void WriteRangeOutputs(const std::string& dir, const ScanOptions& options,
                       const PathSettings& settings, const RangeAnswer& answer);

// The seasonal picture of the range's `bands` to `path` ("-": SVG on
// standard output), PNG or SVG by the name's ending, its margins coloured
// over `margins` as the heat maps' are, drawn by the picture module. Fails
// with AppError, also in a build without Qt.
void WriteSeasonMap(const std::string& path, const PathSettings& settings,
                    const RangeAnswer& answer, const MarginScale& margins,
                    const PictureBands& bands);

// The settings a scan starts from: the start-up values with the options'
// texts committed in the fields' order (a bad locator warns on standard
// error, after `side` when given, and the scan goes on).
PathSettings ScanSettings(const ScanOptions& options, const std::string& side = {});

// The bands the options' pictures show: --bands, else the default ones. The
// text was checked as a usage error before.
PictureBands ScanPictureBands(const ScanOptions& options);
