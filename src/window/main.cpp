// spotlane: WSPR spots evaluated over a path between two regions.

#include <clocale>

#include <QApplication>

#include "core/file_handle.h"
#include "window/main_form.h"
#include "window/waterfall_icon.h"

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    // The core formats numbers itself; keep the C library's own conversions
    // in the C locale, as Qt's documentation asks for after QApplication.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("spotlane"));
    QApplication::setWindowIcon(WaterfallIcon());

    // The main window fills its fields and creates the hidden About window.
    TMainForm mainForm;
    mainForm.show();
    return QApplication::exec();
}
