// spotlane-window-bench: the import and the scan started by their buttons in
// the real main window, timed, for comparison with spotlane-cli on the same
// files. Usage: spotlane-window-bench DIR CSVFILE RUNS
// Prints one line per run: "import SECONDS" and "scan SECONDS".

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

#include "window/main_form.h"

namespace {

double timeClick(QPushButton* button) {
    const auto start = std::chrono::steady_clock::now();
    button->click();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
