#include "window/window_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "window/viewer.h"

namespace {

// Failures are captioned with the program's name, as every message box of
// the program is.
constexpr const char* kProgramName = "spotlane";

QString chooseCsvFile(QWidget* parent) {
    // The Qt dialog never moves the current directory, so the record file
    // and the report stay in the folder the program was started in. The
    // archive is published gzip-compressed and zipped; the import reads both.
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open .csv input file"), QString(),
                                        QStringLiteral("CSV File (*.csv *.csv.gz *.zip);;"
                                                       "All files (*)"));
}

void showError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kProgramName), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

} // namespace

WindowServices DesktopServices() {
    WindowServices services;
    services.chooseCsvFile = chooseCsvFile;
    services.showError = showError;
    services.openInViewer = OpenInViewer;
    services.beep = [] { QApplication::beep(); };
    return services;
}
