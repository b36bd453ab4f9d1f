#include "window/window_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

#include "core/errors.h"
#include "window/dialog_folders.h"
#include "window/screen_fit.h"
#include "window/viewer.h"

namespace {

// Failures are captioned with the program's name, as every message box of
// the program is.
constexpr const char* kProgramName = "spotlane";

// Each dialog opens where the user last found a file with it.
constexpr const char* kCsvDialog = "import";
constexpr const char* kPictureDialog = "picture";
constexpr const char* kArchivesDialog = "archives";

QString chooseCsvFile(QWidget* parent) {
    // The Qt dialog never moves the current directory, so the record file
    // and the report stay in the folder the program was started in. The
    // archive is published gzip-compressed and zipped; the import reads both.
    const QString dialog = QString::fromLatin1(kCsvDialog);
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Open .csv input file"), DialogStartFolder(dialog),
        QStringLiteral("CSV File (*.csv *.csv.gz *.zip);;All files (*)"));
    if (!path.isEmpty())
        RememberDialogFolder(dialog, path);
    return path;
}

// Archives are kept apart from the one month imported, often in a folder
// of their own: the library's dialog remembers its own folder.
QStringList chooseArchives(QWidget* parent) {
    const QString dialog = QString::fromLatin1(kArchivesDialog);
    const QStringList paths = QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Add archives to the library"), DialogStartFolder(dialog),
        QStringLiteral("WSPR archives (*.csv *.csv.gz *.zip);;All files (*)"));
    if (!paths.isEmpty())
        RememberDialogFolder(dialog, paths.constFirst());
    return paths;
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

// A name typed without an ending gets that of the chosen type.
QString choosePictureFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save picture"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(
        {QStringLiteral("PNG picture (*.png)"), QStringLiteral("SVG picture (*.svg)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    const QString folder = DialogStartFolder(QString::fromLatin1(kPictureDialog));
    dialog.setDirectory(folder);
    dialog.selectFile(QDir(folder).filePath(QStringLiteral("spotlane-heatmap.png")));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(filter.contains(QLatin1String("svg")) ? QStringLiteral("svg")
                                                                          : QStringLiteral("png"));
        });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = dialog.selectedFiles().constFirst();
    RememberDialogFolder(QString::fromLatin1(kPictureDialog), path);
    return path;
}

// A modal box with one OK button, wide enough for its caption and on the
// screen. Messages quote the user's files (a CSV field, a file name), so they
// are shown as plain text: markup in them is shown, never obeyed.
void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QString::fromLatin1(kProgramName), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    keepCaptionRoom(box);
    KeepOnScreen(&box);
    box.exec();
}

void showError(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::Critical, text);
}

void showNotice(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::Information, text);
}

} // namespace

WindowServices DesktopServices() {
    WindowServices services;
    services.chooseCsvFile = chooseCsvFile;
    services.chooseArchives = chooseArchives;
    services.showError = showError;
    services.choosePictureFile = choosePictureFile;
    services.openInViewer = OpenInViewer;
    services.showNotice = showNotice;
    services.beep = [] { QApplication::beep(); };
    return services;
}

void SavePictureAs(const WindowServices& services, QWidget* parent,
                   const std::function<void(const std::string& path)>& save) {
    const QString path = services.choosePictureFile(parent);
    if (path.isEmpty())
        return;
    try {
        save(QFile::encodeName(path).toStdString());
    } catch (const AppError& e) {
        services.showError(parent, QString::fromLocal8Bit(DisplayText(e.message())));
    }
}
