#include "window/window_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

#include "window/screen_fit.h"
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

// A message box is as narrow as its text, and a window manager then cuts a
// title as short as "spotlane" down to "spo...ne": the title bar also holds
// the window's icon and its three buttons, each about as wide as the bar is
// high. This keeps room for the caption in a bold face and for those, with
// some to spare, measured in lines of the program's font.
void keepCaptionRoom(QMessageBox& box) {
    constexpr int kTitleBarLines = 10;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) +
                      kTitleBarLines * QFontMetrics(box.font()).height();
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid != nullptr)
        grid->addItem(new QSpacerItem(width, 0), grid->rowCount(), 0, 1, grid->columnCount());
}

void showError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kProgramName), text, QMessageBox::Ok,
                    parent);
    keepCaptionRoom(box);
    KeepOnScreen(&box);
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
