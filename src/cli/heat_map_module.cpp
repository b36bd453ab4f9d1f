// The heat-map module of spotlane-cli: the only part of it that uses Qt.
// Failures cross the module's edge as messages, not as exceptions.

#include "cli/heat_map_module.h"

#include <type_traits>

#include "core/errors.h"
#include "picture/compare_picture.h"
#include "picture/drawing.h"
#include "picture/heat_map_picture.h"
#include "picture/map_picture.h"
#include "picture/offscreen_gui.h"
#include "picture/picture_file.h"
#include "picture/season_map_picture.h"

namespace {

// Standard output gets SVG: text, harmless if it reaches a terminal.
PictureFormat formatFor(const std::string& path) {
    return path == "-" ? PictureFormat::Svg : PictureFormatFor(path);
}

} // namespace

extern "C" const char* spotlane_heat_map_interface() {
    static const std::string text = HeatMapInterface();
    return text.c_str();
}

extern "C" bool spotlane_heat_map_check_name(const std::string& path, std::string& error) {
    try {
        formatFor(path);
        return true;
    } catch (const AppError& e) {
        error = e.message();
        return false;
    }
}

extern "C" bool spotlane_heat_map_draw(const std::string& path, const PathSettings& settings,
                                       const ScanTotals& totals, const PathGrid& grid,
                                       const AnswerScope& scope, const MarginScale& margins,
                                       const PictureBands& bands, std::string& bytes,
                                       std::string& error) {
    try {
        const PictureFormat format = formatFor(path);
        const OffscreenGui gui;
        const QByteArray picture =
            PictureBytes(HeatMapPicture({settings, totals, grid, scope}, margins, bands), format);
        bytes.assign(picture.constData(), static_cast<std::size_t>(picture.size()));
        return true;
    } catch (const AppError& e) {
        error = e.message();
        return false;
    }
}

// The entry points must match the types the loader looks them up as.
static_assert(std::is_same_v<decltype(&spotlane_heat_map_interface), HeatMapInterfaceText>);
static_assert(std::is_same_v<decltype(&spotlane_heat_map_check_name), HeatMapCheckName>);
static_assert(std::is_same_v<decltype(&spotlane_heat_map_draw), HeatMapDraw>);

extern "C" bool spotlane_season_map_draw(const std::string& path, const PathSettings& settings,
                                         const RangeAnswer& answer, const MarginScale& margins,
                                         const PictureBands& bands, std::string& bytes,
                                         std::string& error) {
    try {
        const PictureFormat format = formatFor(path);
        const OffscreenGui gui;
        const QByteArray encoded =
            PictureBytes(SeasonMapPicture(settings, answer, margins, bands), format);
        bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
        return true;
    } catch (const AppError& e) {
        error = e.message();
        return false;
    }
}

static_assert(std::is_same_v<decltype(&spotlane_season_map_draw), SeasonMapDraw>);

extern "C" bool spotlane_compare_map_draw(const std::string& path, const Comparison& comparison,
                                          const MarginScale& margins, std::string& bytes,
                                          std::string& error) {
    try {
        const PictureFormat format = formatFor(path);
        const OffscreenGui gui;
        const QByteArray encoded = PictureBytes(ComparePicture(comparison, margins), format);
        bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
        return true;
    } catch (const AppError& e) {
        error = e.message();
        return false;
    }
}

extern "C" bool spotlane_map_draw(const std::string& path, const PathSettings& settings,
                                  const Stations& stations, const std::string& title, bool world,
                                  std::string& bytes, std::string& error) {
    try {
        const PictureFormat format = formatFor(path);
        const OffscreenGui gui;
        const MapPicture map(settings, stations, Latin1Text(title),
                             world ? MapView::World : MapView::Path);
        const QByteArray encoded = PictureBytes(map, format);
        bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
        return true;
    } catch (const AppError& e) {
        error = e.message();
        return false;
    }
}

static_assert(std::is_same_v<decltype(&spotlane_compare_map_draw), CompareMapDraw>);

static_assert(std::is_same_v<decltype(&spotlane_map_draw), MapDraw>);
