// spotlane-render-icons: the program's icon as the desktop's icon theme wants
// it, drawn by the window's own code.
// usage: spotlane-render-icons OUTDIR NAME
// Writes OUTDIR/hicolor/SxS/apps/NAME.png for the usual sizes S and
// OUTDIR/hicolor/scalable/apps/NAME.svg. Exit status 0, or 1 with a message.

#include <cstdio>

#include <QDir>
#include <QPainter>
#include <QSvgGenerator>

#include "window/waterfall_icon.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
// The SVG is drawn on the 48-pixel grid the icon was designed on.
constexpr int kSvgSize = 48;

bool makeFolder(const QString& folder) {
    if (QDir().mkpath(folder))
        return true;
    std::fprintf(stderr, "spotlane-render-icons: cannot create %s\n", qPrintable(folder));
    return false;
}

bool writeSvg(const QString& file) {
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(kSvgSize, kSvgSize));
    svg.setViewBox(QRect(0, 0, kSvgSize, kSvgSize));
    svg.setTitle(QStringLiteral("spotlane"));
    svg.setDescription(QStringLiteral("A spectrum waterfall"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    PaintWaterfall(painter, kSvgSize);
    return painter.end();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: spotlane-render-icons OUTDIR NAME\n");
        return 1;
    }
    const QString root = QFile::decodeName(argv[1]) + QStringLiteral("/hicolor/");
    const QString name = QFile::decodeName(argv[2]);
    for (int size : kSizes) {
        const QString folder = root + QStringLiteral("%1x%1/apps").arg(size);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!makeFolder(folder))
            return 1;
        if (!WaterfallImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "spotlane-render-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QString folder = root + QStringLiteral("scalable/apps");
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".svg");
    if (!makeFolder(folder))
        return 1;
    if (!writeSvg(file)) {
        std::fprintf(stderr, "spotlane-render-icons: cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
