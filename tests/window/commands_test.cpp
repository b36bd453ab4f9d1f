// The import and scan buttons, the Explanation button and the viewer launch,
// run in a temporary current directory with the desktop replaced by doubles.

#include <cstring>
#include <memory>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "records/spot_file.h"
#include "window/about_form.h"
#include "window/main_form.h"
#include "window/map_window.h"
#include "window/report_window.h"
#include "window/text_window.h"
#include "window/viewer.h"
#include "window_doubles.h"

namespace {

const QString kBlankProgress(7, ' ');

SpotLocator locator(const char* text) {
    SpotLocator loc{};
    loc.length = static_cast<uint8_t>(std::strlen(text));
    std::memcpy(loc.chars, text, loc.length);
    return loc;
}

// A 20 m spot at the given day and hour, received at `rx` from `tx` sending 5 W.
SpotRecord spot(int day, int hour, const char* rx, const char* tx, int snr) {
    SpotRecord r{};
    r.day = static_cast<int8_t>(day);
    r.hour = static_cast<int8_t>(hour);
    r.rxLoc = locator(rx);
    r.snr = static_cast<int8_t>(snr);
    r.txLoc = locator(tx);
    r.txDbm = 37;
    r.band = 14;
    return r;
}

void writeRecords(const std::vector<SpotRecord>& records) {
    SpotFileWriter writer = SpotFileWriter::create(kSpotFileName);
    for (const SpotRecord& r : records)
        writer.write(r);
    writer.close();
}

void writeRepeated(const SpotRecord& r, int count) {
    writeRecords(std::vector<SpotRecord>(static_cast<std::size_t>(count), r));
}

// `lines` spots of day 1 in the archive's format.
void writeCsv(const QString& path, int lines) {
    QFile csv(path);
    if (!csv.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray line =
        "1,1583024400,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,2.2.2,0\n";
    csv.write(line.repeated(lines));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QStringList reportLines() {
    QFile file("spotlane.txt");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split("\r\n");
}

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WorkInTempDir> workDir;
    DesktopDouble desk;
    std::unique_ptr<TMainForm> form;

    bool showForm(WindowServices services) {
        form = std::make_unique<TMainForm>(std::move(services));
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

private slots:
    void init() {
        workDir = std::make_unique<WorkInTempDir>();
        QVERIFY(workDir->entered());
        desk = DesktopDouble();
        QVERIFY(showForm(desk.services()));
    }

    void cleanup() {
        form.reset();
        workDir.reset();
    }

    // A threshold typed and then left by clicking the scan button is the one
    // the scan uses; the viewer opens the complete report.
    void scanUsesTheFieldJustLeftAndOpensTheReport() {
        writeRecords({spot(2, 3, "JN18eu", "EM89bt", -15), spot(2, 3, "JN18eu", "EM89bt", -15),
                      spot(2, 3, "JN18eu", "EM89bt", -15), spot(2, 3, "JN18eu", "EM89bt", -15),
                      spot(2, 3, "EM89bt", "JN18eu", -10)});
        qint64 sizeWhenViewed = -1;
        desk.onView = [&] { sizeWhenViewed = QFile("spotlane.txt").size(); };

        form->thresh_ed->setFocus();
        form->thresh_ed->setText("-20");
        form->MapForm->showMap(); // an open map has the scan count the stations
        QTest::mouseClick(form->ScanBttn, Qt::LeftButton);

        QVERIFY(desk.errors.isEmpty());
        QCOMPARE(desk.viewed, QStringList{"spotlane.txt"});
        QCOMPARE(desk.beeps, 1);
        QCOMPARE(sizeWhenViewed, QFile("spotlane.txt").size());
        const QStringList lines = reportLines();
        QCOMPARE(lines.size(), 38); // 37 lines, each ended by CR LF
        QCOMPARE(lines[2], QString("     EM89bt ( 39.8125,  -83.8750) within radius 300 km."));
        QCOMPARE(lines[4],
                 QString("Power out is 50 watts and S/N threshold is -20 db in 2500 Hz."));
        QCOMPARE(lines[6], QString("0k spots were read from spotlane.dat from which 5 were found "
                                   "between the two regions."));
        // (4 x 15 + 20) / 5 dB above the threshold, 5 spots, at 03 UTC on 20 m.
        QVERIFY(lines[16].startsWith("  20|    -   -   -  16   -"));
        QVERIFY(lines[30].startsWith("  20|    -   -   -   5   -"));
        // The map draws the answer's stations, busiest first on each side.
        const Stations& stations = form->MapForm->canvas->picture().stations();
        QCOMPARE(stations.tx.size(), std::size_t{2});
        QCOMPARE(QString::fromStdString(stations.tx[0].locator), QString("EM89bt"));
        QCOMPARE(stations.tx[0].spots, int64_t{4});
        QCOMPARE(QString::fromStdString(stations.rx[0].locator), QString("JN18eu"));
        QCOMPARE(stations.rx[1].spots, int64_t{1});
        QVERIFY2(form->MapForm->canvas->picture().title().endsWith(", month unknown, days 1 to 31, "
                                                                   "from spotlane.dat"),
                 qPrintable(form->MapForm->canvas->picture().title()));
        QCOMPARE(form->spots2_ed->text(), kBlankProgress);
        // Another path in the fields: the stations were another path's.
        form->km2_ed->setFocus();
        form->km2_ed->setText("400");
        QTest::keyClick(form->km2_ed, Qt::Key_Tab);
        QVERIFY(form->MapForm->canvas->picture().stations().tx.empty());
        QCOMPARE(form->MapForm->canvas->picture().title(),
                 QString("EM89bt within 300 km <-> JN18eu within 400 km"));
        // With the map closed, a scan counts no stations.
        form->MapForm->close();
        QTest::mouseClick(form->ScanBttn, Qt::LeftButton);
        QVERIFY(form->MapForm->canvas->picture().stations().tx.empty());
    }

    void scanProgressShowsTheLastThousand_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fewer than 1000") << 999 << kBlankProgress;
        QTest::newRow("exactly 1000") << 1000 << "1k  4";
        QTest::newRow("2500") << 2500 << "2k  4";
    }

    // However fast the updates come, the field ends with the last one.
    void scanProgressShowsTheLastThousand() {
        QFETCH(int, records);
        QFETCH(QString, shown);
        writeRepeated(spot(4, 0, "JN18eu", "EM89bt", -15), records);
        form->ScanBttn->click();
        QCOMPARE(form->spots2_ed->text(), shown);
        QCOMPARE(desk.viewed.size(), 1);
    }

    void scanWithoutRecordFileShowsTheMessage() {
        QTest::mouseClick(form->ScanBttn, Qt::LeftButton);
        QCOMPARE(desk.errors, QStringList{"File not found."});
        QVERIFY(desk.viewed.isEmpty());
        QCOMPARE(desk.beeps, 0);
        QCOMPARE(form->spots2_ed->text(), QString("0k"));
        QVERIFY(!QFile::exists("spotlane.txt"));

        // The window goes on: the next scan, with records there, works.
        writeRecords({spot(1, 0, "JN18eu", "EM89bt", -15)});
        QTest::mouseClick(form->ScanBttn, Qt::LeftButton);
        QCOMPARE(desk.errors.size(), 1);
        QCOMPARE(desk.viewed, QStringList{"spotlane.txt"});
    }

    // While a scan processes events, a click on either command button does
    // nothing; About and the field rules still work, and the running scan
    // keeps the settings it started with.
    void commandClicksWaitForTheRunningCommand() {
        writeRepeated(spot(1, 0, "JN18eu", "EM89bt", -15), 100000);
        bool hookRan = false;
        QTimer::singleShot(0, form.get(), [&] {
            hookRan = true;
            form->ScanBttn->click();
            form->InBttn->click();
            form->AboutBttn->click();
            form->thresh_ed->setFocus();
            form->thresh_ed->setText("-20");
            form->km1_ed->setFocus();
        });
        form->ScanBttn->click();

        QVERIFY(hookRan);
        QCOMPARE(desk.viewed, QStringList{"spotlane.txt"});
        QCOMPARE(desk.chooserCalls, 0);
        QVERIFY(form->AboutForm->isVisible());
        QCOMPARE(form->settings().thresh, -20);
        const QStringList lines = reportLines();
        QCOMPARE(lines[6], QString("100k spots were read from spotlane.dat from which 100000 were "
                                   "found between the two regions."));
        QCOMPARE(lines[8], QString("Average db the signals were above the -13 threshold:"));
        QCOMPARE(form->spots2_ed->text(), QString("100k  1"));

        // Once the scan has ended, the buttons work again.
        form->ScanBttn->click();
        QCOMPARE(desk.viewed.size(), 2);
        form->InBttn->click();
        QCOMPARE(desk.chooserCalls, 1);
    }

    void closingTheWindowEndsTheRunningCommand_data() {
        QTest::addColumn<bool>("import");
        QTest::newRow("import") << true;
        QTest::newRow("scan") << false;
    }

    // Closed during the command's first event round (its 100,000th record),
    // the window ends the command there and the program with it: no sound,
    // no viewer, no message, and the record file holds whole records only.
    void closingTheWindowEndsTheRunningCommand() {
        QFETCH(bool, import);
        constexpr int kRecords = 250000;
        if (import) {
            writeCsv("month.csv", kRecords);
            desk.chosenFile = QDir::current().absoluteFilePath("month.csv");
        } else {
            writeRepeated(spot(1, 0, "JN18eu", "EM89bt", -15), kRecords);
        }
        QPushButton* button = import ? form->InBttn : form->ScanBttn;
        QTimer::singleShot(0, form.get(), [&] {
            QTimer::singleShot(0, form.get(), [&] { form->close(); });
            button->click();
        });
        QTimer safetyNet; // ends a loop that the close failed to end
        safetyNet.setSingleShot(true);
        connect(&safetyNet, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        safetyNet.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);

        QCOMPARE((import ? form->spots1_ed : form->spots2_ed)->text(), QString("100k  1"));
        QCOMPARE(desk.beeps, 0);
        QVERIFY(desk.viewed.isEmpty());
        QVERIFY(desk.errors.isEmpty());
        const qint64 size = QFile(kSpotFileName).size();
        QCOMPARE(size % SPOT_RECORD_SIZE, 0);
        if (import) {
            QVERIFY(size >= qint64(100000 * SPOT_RECORD_SIZE));
            QVERIFY(size < qint64(kRecords * SPOT_RECORD_SIZE));
        }
    }

    void keysPressTheFocusedButton_data() {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char* name : {"InBttn", "ScanBttn", "AboutBttn", "ExplainBttn"}) {
            QTest::addRow("%s, Space", name) << name << int(Qt::Key_Space) << int(Qt::NoModifier);
            QTest::addRow("%s, Return", name) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s, keypad Enter", name)
                << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }

    // Space, Return and Enter each press the focused button once.
    void keysPressTheFocusedButton() {
        QFETCH(QString, buttonName);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto* button = form->findChild<QPushButton*>(buttonName);
        QVERIFY(button != nullptr);
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicks(button, &QPushButton::clicked);
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicks.size(), 1);
    }

    void importCancelledChangesNothing() {
        writeRecords({spot(1, 0, "JN18eu", "EM89bt", -15)});
        desk.chosenFile.clear();
        QTest::mouseClick(form->InBttn, Qt::LeftButton);
        QCOMPARE(desk.chooserCalls, 1);
        QCOMPARE(QFile("spotlane.dat").size(), qint64(SPOT_RECORD_SIZE));
        QCOMPARE(form->spots1_ed->text(), QString("0k"));
        QCOMPARE(desk.beeps, 0);
        QVERIFY(desk.errors.isEmpty());
    }

    // The record file lands in the current directory, not beside the CSV file.
    void importWritesOneRecordPerLine() {
        QVERIFY(QDir().mkdir("archive"));
        writeCsv("archive/month.csv", 1000);
        desk.chosenFile = QDir::current().absoluteFilePath("archive/month.csv");

        QTest::mouseClick(form->InBttn, Qt::LeftButton);
        QVERIFY(desk.errors.isEmpty());
        QCOMPARE(QFile("spotlane.dat").size(), qint64(1000 * SPOT_RECORD_SIZE));
        QVERIFY(!QFile::exists("archive/spotlane.dat"));
        QCOMPARE(form->spots1_ed->text(), QString("1k  1"));
        QCOMPARE(desk.beeps, 1);
    }

    void importReadsACompressedArchive_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("packer");
        QTest::newRow("gzip") << "month.csv.gz"
                              << "gzip -c archive/month.csv > archive/month.csv.gz";
        QTest::newRow("zip") << "month.zip"
                             << "zip -q -j archive/month.zip archive/month.csv";
    }

    // The file picked in the dialog may be the archive as it is published.
    void importReadsACompressedArchive() {
        QFETCH(QString, name);
        QFETCH(QString, packer);
        QVERIFY(QDir().mkdir("archive"));
        QFile csv("archive/month.csv");
        QVERIFY(csv.open(QIODevice::WriteOnly));
        for (int day = 1; day <= 2; ++day)
            for (int i = 0; i < 1000; ++i)
                csv.write(
                    QString("1,%1,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,2.2.2,0\n")
                        .arg(1583020800 + 86400 * (day - 1) + i)
                        .toLatin1());
        csv.close();
        QCOMPARE(QProcess::execute("sh", {"-c", packer}), 0);
        QVERIFY(QFile::remove("archive/month.csv"));
        desk.chosenFile = QDir::current().absoluteFilePath("archive/" + name);

        QTest::mouseClick(form->InBttn, Qt::LeftButton);
        QVERIFY(desk.errors.isEmpty());
        QCOMPARE(QFile("spotlane.dat").size(), qint64(2000 * SPOT_RECORD_SIZE));
        QCOMPARE(form->spots1_ed->text(), QString("2k  2"));
        QCOMPARE(desk.beeps, 1);
    }

    // What the failure kept is said in the window as on the command line.
    void importOfDamagedDataSaysWhatItKept() {
        QVERIFY(QDir().mkdir("archive"));
        for (int day = 1; day <= 2; ++day) {
            QFile csv(QString("archive/day%1.csv").arg(day));
            QVERIFY(csv.open(QIODevice::WriteOnly));
            for (int i = 0; i < 1000; ++i)
                csv.write(
                    QString("1,%1,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,2.2.2,0\n")
                        .arg(1583020800 + 86400 * (day - 1) + i)
                        .toLatin1());
        }
        QCOMPARE(QProcess::execute("sh", {"-c", "cd archive && gzip -c day1.csv day2.csv > "
                                                "month.csv.gz"}),
                 0);
        QFile gz("archive/month.csv.gz");
        QVERIFY(gz.open(QIODevice::ReadWrite));
        QByteArray bytes = gz.readAll();
        bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 1); // last CRC-32
        QVERIFY(gz.seek(0));
        QCOMPARE(gz.write(bytes), bytes.size());
        gz.close();
        desk.chosenFile = QDir::current().absoluteFilePath("archive/month.csv.gz");

        QTest::mouseClick(form->InBttn, Qt::LeftButton);
        QCOMPARE(desk.errors,
                 QStringList{"Compressed data is damaged; the 1000 spots of the members "
                             "before it kept, up to day 1."});
        QCOMPARE(QFile("spotlane.dat").size(), qint64(1000 * SPOT_RECORD_SIZE));
        QCOMPARE(desk.beeps, 0);
    }

    void importOfAMissingFileKeepsTheRecordFile() {
        writeRecords({spot(1, 0, "JN18eu", "EM89bt", -15)});
        desk.chosenFile = QDir::current().absoluteFilePath("gone.csv");
        QTest::mouseClick(form->InBttn, Qt::LeftButton);
        QCOMPARE(desk.errors, QStringList{"File not found."});
        QCOMPARE(QFile("spotlane.dat").size(), qint64(SPOT_RECORD_SIZE));
        QCOMPARE(desk.beeps, 0);
    }

    void explanationStartsTheViewer_data() {
        QTest::addColumn<bool>("inFolder");  // wsprexpl.txt is in the working folder
        QTest::addColumn<bool>("installed"); // the installed documentation has it
        QTest::addColumn<bool>("bare"); // the viewer gets the bare name, else the installed path
        QTest::newRow("in the folder") << true << false << true;
        QTest::newRow("in the folder and installed") << true << true << true;
        QTest::newRow("installed only") << false << true << false;
        QTest::newRow("nowhere") << false << false << true;
    }

    // The real viewer launch: xdg-open, found on PATH, runs in the current
    // directory and gets the bare name there, the working folder's own copy
    // first; a folder without one (a terminal start of the installed
    // program) gets the installed copy, and where neither is, the bare name
    // still: a missing file is no error of ours.
    void explanationStartsTheViewer() {
        QFETCH(bool, inFolder);
        QFETCH(bool, installed);
        QFETCH(bool, bare);
        QVERIFY(QDir().mkdir("bin"));
        QVERIFY(QDir().mkpath("share/doc/spotlane"));
        const QString docs = QDir::current().absoluteFilePath("share/doc/spotlane");
        if (inFolder)
            writeFile("wsprexpl.txt", "the folder's\n");
        if (installed)
            writeFile(docs + "/wsprexpl.txt", "installed\n");
        const QString spy = QDir::current().absoluteFilePath("viewer-call");
        QFile script("bin/xdg-open");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\nprintf '%s\\n%s\\n' \"$PWD\" \"$*\" > '%1.tmp'\n"
                             "mv '%1.tmp' '%1'\n")
                         .arg(spy)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QDir::current().absoluteFilePath("bin").toUtf8() + ":" + oldPath);

        WindowServices services = desk.services();
        services.openInViewer = OpenInViewer;
        services.docFolder = docs;
        QVERIFY(showForm(services));
        QTest::mouseClick(form->ExplainBttn, Qt::LeftButton);
        qputenv("PATH", oldPath);

        QTRY_VERIFY(QFile::exists(spy));
        QFile call(spy);
        QVERIFY(call.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(call.readAll()),
                 QDir::current().canonicalPath() + "\n" +
                     (bare ? QString("wsprexpl.txt") : docs + "/wsprexpl.txt") + "\n");
        QVERIFY(desk.errors.isEmpty());
    }

    void viewerFailureIsHandledOnce_data() {
        QTest::addColumn<QString>("viewer");      // the xdg-open script; empty: none on PATH
        QTest::addColumn<bool>("scan");           // Scan, or else Explanation
        QTest::addColumn<QString>("explanation"); // where wsprexpl.txt is: "folder",
                                                  // "installed" (only there) or ""
        QTest::addColumn<QString>("outcome");     // "window", "notice" or "" (nothing)
        const QString fails("#!/bin/sh\nexit 3\n");
        const QString works("#!/bin/sh\nexit 0\n");
        QTest::newRow("no xdg-open, Explanation") << QString() << false << "folder"
                                                  << "window";
        QTest::newRow("no xdg-open, Explanation, installed copy")
            << QString() << false << "installed"
            << "window";
        QTest::newRow("no xdg-open, Explanation, no file") << QString() << false << ""
                                                           << "notice";
        QTest::newRow("no xdg-open, Scan") << QString() << true << "folder"
                                           << "";
        QTest::newRow("xdg-open fails, Explanation") << fails << false << "folder"
                                                     << "window";
        QTest::newRow("xdg-open fails, Explanation, installed copy")
            << fails << false << "installed"
            << "window";
        QTest::newRow("xdg-open fails, Scan") << fails << true << "folder"
                                              << "";
        QTest::newRow("xdg-open works, Explanation") << works << false << "folder"
                                                     << "";
        QTest::newRow("xdg-open works, Scan") << works << true << "folder"
                                              << "";
    }

    // The real viewer launch with a viewer that cannot start or fails. The
    // report is shown by the report window already: nothing more is said.
    // The explanation is shown in a window of the program's own, and only
    // where it cannot be read is the user told, once, where it should be.
    void viewerFailureIsHandledOnce() {
        QFETCH(QString, viewer);
        QFETCH(bool, scan);
        QFETCH(QString, explanation);
        QFETCH(QString, outcome);
        QVERIFY(QDir().mkdir("bin"));
        const QString ended = QDir::current().absoluteFilePath("viewer-ended");
        if (!viewer.isEmpty()) {
            QFile script("bin/xdg-open");
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(viewer.replace("exit", ": > '" + ended + "'\nexit").toUtf8());
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // Markup and a non-ASCII character stay as they are.
        const QString text = "What the numbers mean\n<b>margin</b>: S/N \u2212 threshold\n";
        QVERIFY(QDir().mkdir("docs"));
        if (!explanation.isEmpty())
            writeFile(explanation == "folder" ? "wsprexpl.txt" : "docs/wsprexpl.txt",
                      QString(text).replace("\n", "\r\n").toUtf8());
        writeRecords({spot(1, 0, "JN18eu", "EM89bt", -15)});
        WindowServices services = desk.services();
        services.openInViewer = OpenInViewer;
        services.docFolder = QDir::current().absoluteFilePath("docs");
        QVERIFY(showForm(services));

        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QDir::current().absoluteFilePath("bin").toUtf8());
        QTest::mouseClick(scan ? form->ScanBttn : form->ExplainBttn, Qt::LeftButton);
        qputenv("PATH", oldPath);

        if (!viewer.isEmpty())
            QTRY_VERIFY(QFile::exists(ended));
        if (outcome == "window")
            QTRY_VERIFY(form->ExplainForm->isVisible());
        if (outcome == "notice")
            QTRY_COMPARE(desk.notices.size(), 1);
        QTest::qWait(200); // time for the exit status to come in
        QCOMPARE(form->ExplainForm->isVisible(), outcome == "window");
        if (outcome == "window") {
            QCOMPARE(form->ExplainForm->text(), text);
            QCOMPARE(form->ExplainForm->windowTitle(), QString("wsprexpl.txt - spotlane"));
        }
        QCOMPARE(desk.notices.size(), outcome == "notice" ? 1 : 0);
        if (outcome == "notice") {
            QVERIFY(desk.notices[0].contains("wsprexpl.txt"));
            QVERIFY(desk.notices[0].contains(QDir::currentPath()));
        }
        QVERIFY(desk.errors.isEmpty());
        QCOMPARE(form->ReportForm->isVisible(), scan);
    }

    // An empty input is an import of no records: the progress field says
    // so, not what the import before it had read.
    void emptyImportShowsItsOwnProgress() {
        writeCsv("month.csv", 2000);
        desk.chosenFile = QDir::current().absoluteFilePath("month.csv");
        form->InBttn->click();
        QCOMPARE(form->spots1_ed->text(), QString("2k  1"));
        QFile empty("empty.csv.gz");
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        desk.chosenFile = QDir::current().absoluteFilePath("empty.csv.gz");
        form->InBttn->click();
        QVERIFY(desk.errors.isEmpty());
        QCOMPARE(QFile("spotlane.dat").size(), 0);
        QCOMPARE(form->spots1_ed->text(), QString("0k"));
    }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
