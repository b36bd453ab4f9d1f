// The desktop's own dialogs and message boxes as the program uses them:
// messages shown as plain text, and file dialogs that open where the user
// last found a file with them, across runs.

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include "window/dialog_folders.h"
#include "window/window_services.h"
#include "window_doubles.h"

namespace {

// Picks `path` in the file dialog that `open` shows, after checking the
// folder it opened in; an empty path cancels.
void pickInDialog(const std::function<void()>& open, const QString& expectedFolder,
                  const QString& path) {
    whileModal(open, [&](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->directory().absolutePath(), expectedFolder);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name field, as a user does: selectFile() leaves that
        // field alone once it has the focus, which it gets as soon as the
        // dialog is active, sooner or later after it shows.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
    });
}

void touch(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class DesktopServicesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home;
    const WindowServices services = DesktopServices();

private slots:
    // A home of the test's own, so that the user's settings stay untouched.
    void initTestCase() {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        QVERIFY(QDir(home.path()).mkpath("Downloads"));
        QVERIFY(QDir(home.path()).mkpath("archive"));
        QVERIFY(QDir(home.path()).mkpath("pictures"));
    }

    void messagesAreShownAsPlainText_data() {
        QTest::addColumn<bool>("error");
        QTest::newRow("error") << true;
        QTest::newRow("notice") << false;
    }

    // A CSV field quoted in a message shows its markup, never obeys it.
    void messagesAreShownAsPlainText() {
        QFETCH(bool, error);
        const QString text = "'<h1 style=\"color:red\">Disk full</h1><a href=\"x\">y</a>' is not "
                             "a valid integer value.";
        whileModal([&] { (error ? services.showError : services.showNotice)(nullptr, text); },
                   [&](QWidget* box) {
                       auto* message = qobject_cast<QMessageBox*>(box);
                       QVERIFY(message != nullptr);
                       QCOMPARE(message->textFormat(), Qt::PlainText);
                       bool shown = false;
                       for (const QLabel* label : box->findChildren<QLabel*>())
                           if (label->text() == text) {
                               QCOMPARE(label->textFormat(), Qt::PlainText);
                               shown = true;
                           }
                       QVERIFY(shown);
                   });
    }

    // The first time in Downloads; then where the last file was found, each
    // dialog on its own; a cancelled dialog remembers nothing.
    void fileDialogsOpenWhereTheLastFileWas() {
        const QString downloads = home.path() + "/Downloads";
        QCOMPARE(DialogStartFolder("import"), downloads);
        touch(home.path() + "/archive/month.csv.gz");

        pickInDialog([&] { services.chooseCsvFile(nullptr); }, downloads, {});
        pickInDialog(
            [&] {
                QCOMPARE(services.chooseCsvFile(nullptr), home.path() + "/archive/month.csv.gz");
            },
            downloads, home.path() + "/archive/month.csv.gz");
        pickInDialog([&] { services.chooseCsvFile(nullptr); }, home.path() + "/archive", {});
        pickInDialog([&] { services.choosePictureFile(nullptr); }, downloads,
                     home.path() + "/pictures/maps.png");
        pickInDialog([&] { services.choosePictureFile(nullptr); }, home.path() + "/pictures", {});
        pickInDialog([&] { services.chooseCsvFile(nullptr); }, home.path() + "/archive", {});

        // Kept in the user's settings file for the next run.
        QSettings file(home.path() + "/.config/spotlane/spotlane.conf", QSettings::IniFormat);
        QCOMPARE(file.value("folders/import").toString(), home.path() + "/archive");

        // A remembered folder that is gone: Downloads again.
        QVERIFY(QDir(home.path() + "/pictures").removeRecursively());
        QCOMPARE(DialogStartFolder("picture"), downloads);
    }
};

QTEST_MAIN(DesktopServicesTest)
#include "desktop_services_test.moc"
