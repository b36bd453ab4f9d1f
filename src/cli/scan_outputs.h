#pragma once

#include <string>
#include <string_view>

#include "core/settings.h"
#include "path/answer_bands.h"
#include "path/answer_scope.h"
#include "path/matcher.h"
#include "path/scan.h"
#include "path/stations.h"
#include "picture/margin_scale.h"

// Writes `bytes` to the file `path` (created or replaced), or to standard
// output when `path` is "-". Fails with AppError: the file's message.
void WriteOutput(const std::string& path, std::string_view bytes);

// Fails with AppError, before the scan, when WriteHeatMap could not write a
// picture of that name.
void CheckHeatMapName(const std::string& path);

// The heat-map picture of the answer's `bands` to `path` ("-": SVG on
// standard output), PNG or SVG by the name's ending, its margins coloured
// over `margins`, its title naming the path, the period and the source of
// `scope`.
// Draws on Qt's offscreen platform, so no display is needed. Fails with
// AppError, also in a build without Qt or when the picture module is
// missing, damaged or from another build.
void WriteHeatMap(const std::string& path, const PathSettings& settings, const ScanTotals& totals,
                  const PathGrid& grid, const AnswerScope& scope, const MarginScale& margins,
                  const PictureBands& bands);

// The map of the path to `path` ("-": SVG on standard output), PNG or SVG
// by the name's ending: zoomed to the path, or the whole world, its title
// naming the path, the period and the source. Fails with AppError as
// WriteHeatMap does.
void WriteMap(const std::string& path, const PathSettings& settings, const Stations& stations,
              const AnswerScope& scope, bool world);
