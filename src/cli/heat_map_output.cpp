#include "cli/scan_outputs.h"

#include "picture/heat_map_picture.h"
#include "picture/offscreen_gui.h"
#include "picture/picture_file.h"

void CheckHeatMapName(const std::string& path) {
    if (path != "-")
        PictureFormatFor(path);
}

void WriteHeatMap(const std::string& path, const PathSettings& settings, const ScanTotals& totals,
                  const PathGrid& grid) {
    // Standard output gets SVG: text, harmless if it reaches a terminal.
    const PictureFormat format = path == "-" ? PictureFormat::Svg : PictureFormatFor(path);
    const OffscreenGui gui;
    const QByteArray bytes = PictureBytes(HeatMapPicture({settings, totals, grid}), format);
    WriteOutput(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
