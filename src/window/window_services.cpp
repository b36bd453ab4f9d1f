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
    // and the report stay in the folder the program was started in.
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open .csv input file"), QString(),
                                        QStringLiteral("CSV File (*.csv)"));
}

// A name typed without an ending gets that of the chosen type.
QString choosePictureFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save picture"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(
        {QStringLiteral("PNG picture (*.png)"), QStringLiteral("SVG picture (*.svg)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(QStringLiteral("spotlane-heatmap.png"));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(filter.contains(QLatin1String("svg")) ? QStringLiteral("svg")
                                                                          : QStringLiteral("png"));
        });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void showNotice(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kProgramName), text,
                    QMessageBox::Ok, parent);
    box.exec();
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
    services.choosePictureFile = choosePictureFile;
    services.openInViewer = OpenInViewer;
    services.showNotice = showNotice;
    services.beep = [] { QApplication::beep(); };
    return services;
}
