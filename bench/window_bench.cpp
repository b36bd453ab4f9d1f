// spotlane-window-bench: the import and the scan started by their buttons in
// the real main window, timed, for comparison with spotlane-cli on the same
// files, and the map window's picture drawn as the window draws it.
// Usage: spotlane-window-bench DIR CSVFILE RUNS
// Prints per run: "import SECONDS", "scan SECONDS" and "map SECONDS" (the
// slower of the path view and the world view).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

#include "picture/map_picture.h"
#include "window/main_form.h"

namespace {

double timeClick(QPushButton* button) {
    const auto start = std::chrono::steady_clock::now();
    button->click();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A map is drawn again at every locator or radius picked on it.
double timeMap(const PathSettings& settings) {
    double slowest = 0.0;
    for (const MapView view : {MapView::Path, MapView::World}) {
        const auto start = std::chrono::steady_clock::now();
        const QImage drawn = MapPicture(settings, {}, QStringLiteral("path"), view).image();
        slowest = std::max(
            slowest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return slowest;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: spotlane-window-bench DIR CSVFILE RUNS\n");
        return 2;
    }
    QApplication app(argc, argv);
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "spotlane-window-bench: cannot work in %s\n", argv[1]);
        return 1;
    }
    bool failed = false;
    WindowServices services;
    const QString csv = QString::fromLocal8Bit(argv[2]);
    services.chooseCsvFile = [csv](QWidget*) { return csv; };
    services.showError = [&failed](QWidget*, const QString& text) {
        std::fprintf(stderr, "spotlane-window-bench: %s\n", qPrintable(text));
        failed = true;
    };
    services.openInViewer = [](const QString&, const std::function<void()>&) {};
    services.beep = [] {};
    TMainForm form(services);
    form.show();
    // The window is on the screen, painted, before a user can click: its
    // first painting (fonts and all) is no part of a command's time.
    QCoreApplication::processEvents();
    const int runs = std::atoi(argv[3]);
    for (int run = 0; run < runs && !failed; ++run) {
        std::printf("import %.3f\n", timeClick(form.InBttn));
        std::printf("scan %.3f\n", timeClick(form.ScanBttn));
        std::printf("map %.3f\n", timeMap(form.settings()));
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
