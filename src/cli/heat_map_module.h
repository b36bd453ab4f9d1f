#pragma once

#include <string>

#include "core/settings.h"
#include "path/answer_bands.h"
#include "path/answer_scope.h"
#include "path/comparison.h"
#include "path/matcher.h"
#include "path/range_answer.h"
#include "path/scan.h"
#include "path/stations.h"
#include "picture/margin_scale.h"

// spotlane-cli draws its pictures with Qt, which costs every run that loads
// it tens of milliseconds and some megabytes before main() even starts. So
// the drawing is a module of its own, loaded only when a picture is asked
// for; these are its entry points, looked up by name.

inline constexpr const char* kHeatMapModuleFile = "spotlane-heatmap.so";

// What the program and the module must agree on, since C++ objects cross
// between them: the release, the entry points' version and the sizes of the
// types they pass. A module whose text differs is refused.
inline std::string HeatMapInterface() {
    return std::string("spotlane ") + SPOTLANE_VERSION + ", heat-map interface 5, " +
           std::to_string(sizeof(std::string)) + "/" + std::to_string(sizeof(PathSettings)) + "/" +
           std::to_string(sizeof(ScanTotals)) + "/" + std::to_string(sizeof(PathGrid)) + "/" +
           std::to_string(sizeof(MarginScale)) + "/" + std::to_string(sizeof(AnswerScope)) + "/" +
           std::to_string(sizeof(Comparison)) + "/" + std::to_string(sizeof(Stations));
}

// The module's HeatMapInterface(), as it was built.
using HeatMapInterfaceText = const char* (*)();
inline constexpr const char* kHeatMapInterfaceSymbol = "spotlane_heat_map_interface";

// Whether `path` names a picture the module can write ("-": SVG on standard
// output); false with the message in `error` when it cannot.
using HeatMapCheckName = bool (*)(const std::string& path, std::string& error);
inline constexpr const char* kHeatMapCheckNameSymbol = "spotlane_heat_map_check_name";

// The heat maps of the answer's `bands` encoded as `path` asks for, into
// `bytes`; false with the message in `error` on failure.
using HeatMapDraw = bool (*)(const std::string& path, const PathSettings& settings,
                             const ScanTotals& totals, const PathGrid& grid,
                             const AnswerScope& scope, const MarginScale& margins,
                             const PictureBands& bands, std::string& bytes, std::string& error);
inline constexpr const char* kHeatMapDrawSymbol = "spotlane_heat_map_draw";

// The seasonal picture of a range (one panel per band of `bands`: months as
// rows, UTC hours as columns, the mean margin coloured over `margins`)
// encoded as `path` asks for, into `bytes`; false with the message in
// `error` on failure.
using SeasonMapDraw = bool (*)(const std::string& path, const PathSettings& settings,
                               const RangeAnswer& answer, const MarginScale& margins,
                               const PictureBands& bands, std::string& bytes, std::string& error);
inline constexpr const char* kSeasonMapDrawSymbol = "spotlane_season_map_draw";

// The three maps of a comparison (A, B and B - A), encoded as `path` asks
// for, into `bytes`; false with the message in `error` on failure.
using CompareMapDraw = bool (*)(const std::string& path, const Comparison& comparison,
                                const MarginScale& margins, std::string& bytes, std::string& error);
inline constexpr const char* kCompareMapDrawSymbol = "spotlane_compare_map_draw";

// The map of the path (both regions, the short path, the stations), zoomed
// to the path or of the whole world, headed by `title`, encoded as `path`
// asks for, into `bytes`; false with the message in `error` on failure.
using MapDraw = bool (*)(const std::string& path, const PathSettings& settings,
                         const Stations& stations, const std::string& title, bool world,
                         std::string& bytes, std::string& error);
inline constexpr const char* kMapDrawSymbol = "spotlane_map_draw";
