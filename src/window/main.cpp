// spotlane: WSPR spots evaluated over a path between two regions.

#include <clocale>

#include <QApplication>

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
    try {
        // The installed documentation, found from the program's own place so
        // that a tree installed anywhere (or unpacked from a package) works.
        EnterWorkingFolder(options, QApplication::applicationDirPath() +
                                        QStringLiteral("/" SPOTLANE_DOC_FROM_BIN));
    } catch (const AppError& e) {
        DesktopServices().showError(nullptr, QString::fromStdString(DisplayText(e.message())));
        return 1;
    }

    // The main window fills its fields and creates the hidden About window.
    TMainForm mainForm;
    mainForm.show();
    return QApplication::exec();
}
