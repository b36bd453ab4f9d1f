// spotlane: WSPR spots evaluated over a path between two regions.

#include <clocale>

#include <QApplication>
#include <QDir>

#include "core/errors.h"
#include "core/file_handle.h"
#include "window/main_form.h"
#include "window/waterfall_icon.h"
#include "window/window_options.h"
#include "window/window_services.h"
#include "window/working_folder.h"

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    WindowOptions options;
    if (const std::optional<int> status = ParseWindowOptions(argc, argv, options))
        return *status;
    QApplication app(argc, argv);
    // The core formats numbers itself; keep the C library's own conversions
    // in the C locale, as Qt's documentation asks for after QApplication.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("spotlane"));
    QApplication::setWindowIcon(WaterfallIcon());
    // The installed documentation, found from the program's own place so
    // that a tree installed anywhere (or unpacked from a package) works.
    WindowServices services = DesktopServices();
    services.docFolder = QDir::cleanPath(QApplication::applicationDirPath() +
                                         QStringLiteral("/" SPOTLANE_DOC_FROM_BIN));
    try {
        EnterWorkingFolder(options, services.docFolder);
    } catch (const AppError& e) {
        DesktopServices().showError(nullptr, QString::fromStdString(DisplayText(e.message())));
        return 1;
    }

    // The main window fills its fields and creates the hidden About window.
    TMainForm mainForm(services);
    mainForm.show();
    return QApplication::exec();
}
