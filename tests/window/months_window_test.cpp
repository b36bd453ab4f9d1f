// The library window: opened from the main window in a folder without
// "spotlane.dat", archives added through the (doubled) file dialog, a range
// scanned with the main window's settings, and its keyboard habits.

#include <memory>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "core/progress.h"
#include "path/library_scan.h"
#include "path/range_export.h"
#include "picture/season_map_picture.h"
#include "records/month_library.h"
#include "window/main_form.h"
#include "window/months_window.h"
#include "window/report_window.h"
#include "window_doubles.h"

namespace {

// `count` 20 m spots from JN18eu heard at EM89bt (both regions of the
// start-up settings) at 03 UTC on the 15th of `month` of 2024.
QByteArray monthLines(int month, int count, int snr) {
    static const char* const kStamps[] = {"1705287600", "1707966000", "1710471600"};
    const QByteArray line = QByteArray("1,") + kStamps[month - 1] + ",CALL1,EM89bt," +
                            QByteArray::number(snr) +
                            ",14.0971,CALL2,JN18eu,37,0,6000,300,14,2.2.2,0\n";
    return line.repeated(count);
}

QString writeArchive(const QString& name, const QByteArray& lines) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size())
        qFatal("cannot write %s", qPrintable(name));
    return QDir::current().absoluteFilePath(name);
}

QStringList listedRow(const QTreeWidget* list, int row) {
    QStringList texts;
    for (int column = 0; column < list->columnCount(); ++column)
        texts << list->topLevelItem(row)->text(column);
    return texts;
}

QString reportText() {
    QFile file("spotlane.txt");
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

struct NoProgress : ProgressSink {
    void showProgress(std::string_view) override {}
    void processEvents() override {}
};

} // namespace

class MonthsWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WorkInTempDir> workDir;
    DesktopDouble desk;
    std::unique_ptr<TMainForm> form;
    MonthsWindow* months = nullptr;

    // January alone, and February and March joined in one archive.
    void addThreeMonths() {
        desk.archives = {writeArchive("jan.csv", monthLines(1, 6, -15)),
                         writeArchive("febmar.csv", monthLines(2, 5, -10) + monthLines(3, 4, -5))};
        QTest::mouseClick(months->addButton, Qt::LeftButton);
    }

    void selectRange(const QString& from, const QString& to) {
        months->fromBox->setCurrentIndex(months->fromBox->findText(from));
        months->toBox->setCurrentIndex(months->toBox->findText(to));
    }

private slots:
    void init() {
        workDir = std::make_unique<WorkInTempDir>();
        QVERIFY(workDir->entered());
        desk = DesktopDouble();
        form = std::make_unique<TMainForm>(desk.services());
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        months = form->MonthsForm;
        QTest::mouseClick(form->MonthsBttn, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(months));
    }

    void cleanup() {
        form.reset();
        workDir.reset();
    }

    // The window opens in a folder with neither "spotlane.dat" nor a
    // library, and lists what the command line's listing lists once
    // archives are added: several archives of one choice, one of them
    // holding two months.
    void listsTheMonthsAddedWithoutARecordFile() {
        QVERIFY(!QFile::exists("spotlane.dat"));
        QCOMPARE(months->monthList->topLevelItemCount(), 0);
        QVERIFY(desk.errors.isEmpty());

        addThreeMonths();

        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        QCOMPARE(desk.beeps, 1);
        const std::vector<MonthListing> library = ListMonths(".");
        QCOMPARE(library.size(), std::size_t{3});
        QCOMPARE(months->monthList->topLevelItemCount(), 3);
        for (int row = 0; row < 3; ++row) {
            const MonthListing& m = library[static_cast<std::size_t>(row)];
            const QStringList expected = {QString::fromStdString(m.month.text()),
                                          QString::number(m.spots), QString::fromStdString(m.days),
                                          QString::fromStdString(m.bytes),
                                          QString::fromStdString(m.sources)};
            QCOMPARE(listedRow(months->monthList, row), expected);
        }
        QCOMPARE(listedRow(months->monthList, 1).mid(0, 3), (QStringList{"2024-02", "5", "15-15"}));
        QCOMPARE(months->fromBox->currentText(), QString("2024-01"));
        QCOMPARE(months->toBox->currentText(), QString("2024-03"));
        QVERIFY(!QFile::exists("spotlane.dat"));
    }

    // The range is scanned with the threshold typed into the main window,
    // written as "spotlane.txt", shown with its maps in the report window,
    // and drawn as the seasonal picture here.
    void scansARangeWithTheMainWindowsSettings() {
        addThreeMonths();
        form->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        form->thresh_ed->setFocus();
        form->thresh_ed->setText("-20");
        QTest::mouseClick(form->MonthsBttn, Qt::LeftButton); // leaving the field commits it
        QCOMPARE(form->settings().thresh, -20);
        selectRange("2024-02", "2024-03");

        QTest::mouseClick(months->scanButton, Qt::LeftButton);

        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        NoProgress quiet;
        const RangeAnswer answer = ScanLibrary(".", form->settings(), {2024, 2}, {2024, 3}, quiet);
        QCOMPARE(answer.matchCount(), 9);
        const QString report = QString::fromStdString(RangeReport(form->settings(), answer));
        QCOMPARE(reportText(), report);
        QVERIFY(report.contains("S/N threshold is -20 db"));
        QVERIFY(report.startsWith("Summary of wspr reports for 2024-02 to 2024-03"));
        QVERIFY(form->ReportForm->isVisible());
        QCOMPARE(form->ReportForm->findChild<QPlainTextEdit*>("reportText")->toPlainText(),
                 QString(report).replace("\r\n", "\n").chopped(1));
        QCOMPARE(months->seasonPicture(), SeasonMapPicture(form->settings(), answer).image());
    }

    // A range over a month the library lacks names it, in the report and here.
    void namesTheMissingMonthOfARange() {
        desk.archives = {writeArchive("jan.csv", monthLines(1, 6, -15)),
                         writeArchive("mar.csv", monthLines(3, 4, -5))};
        QTest::mouseClick(months->addButton, Qt::LeftButton);
        QTest::mouseClick(months->scanButton, Qt::LeftButton);

        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        QVERIFY(reportText().startsWith(
            "Summary of wspr reports for 2024-01 to 2024-03 (missing: 2024-02)"));
        QVERIFY(months->status->text().contains("missing: 2024-02"));
    }

    // Two archives of one choice that hold the same month, as a folder's
    // whole contents picked at once: the month is the later one's, never
    // both, and the summary says which it replaced.
    void aMonthInTwoArchivesIsTheLaterOnes() {
        desk.archives = {writeArchive("jan.csv", monthLines(1, 6, -15)),
                         writeArchive("febmar.csv", monthLines(2, 5, -10) + monthLines(3, 4, -5)),
                         writeArchive("jan-again.csv", monthLines(1, 3, -15))};
        QTest::mouseClick(months->addButton, Qt::LeftButton);

        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        QCOMPARE(listedRow(months->monthList, 0).mid(0, 3), (QStringList{"2024-01", "3", "15-15"}));
        QCOMPARE(listedRow(months->monthList, 0).at(4), desk.archives.at(2));
        QCOMPARE(months->status->text(),
                 QString("Stored: 2024-01, 2024-02, 2024-03 (2024-01 of jan-again.csv replaces "
                         "jan.csv)"));
    }

    // A failing archive after a good one: the good one's month stays and is
    // listed, and the user is told what was and was not stored.
    void aFailedArchiveKeepsTheOnesBeforeIt() {
        const QString gone = QDir::current().absoluteFilePath("gone.csv");
        desk.archives = {writeArchive("jan.csv", monthLines(1, 6, -15)), gone};
        QTest::mouseClick(months->addButton, Qt::LeftButton);

        QCOMPARE(desk.errors,
                 QStringList{gone + ": File not found. Nothing of it was stored; the input "
                                    "before it is in the library."});
        QCOMPARE(months->monthList->topLevelItemCount(), 1);
        QCOMPARE(months->monthList->topLevelItem(0)->text(0), QString("2024-01"));
        QVERIFY(months->status->text().startsWith("Stored: 2024-01"));
    }

    void scanErrors_data() {
        QTest::addColumn<bool>("withLibrary");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty library")
            << false << "The library holds no month yet: add archives first.";
        QTest::newRow("range backwards")
            << true << "The range starts with 2024-03, after its end 2024-01.";
    }

    void scanErrors() {
        QFETCH(bool, withLibrary);
        QFETCH(QString, error);
        if (withLibrary) {
            addThreeMonths();
            selectRange("2024-03", "2024-01");
        }
        QTest::mouseClick(months->scanButton, Qt::LeftButton);
        QCOMPARE(desk.errors, QStringList{error});
        QVERIFY(!QFile::exists("spotlane.txt"));
    }

    // Return presses the focused button, Escape closes the window, Tab
    // walks the controls top to bottom; Ctrl+M opens it again.
    void keyboardHabits() {
        QVERIFY(QTest::qWaitForWindowActive(months));
        QCOMPARE(QApplication::focusWidget(), months->addButton);
        for (QWidget* next :
             {static_cast<QWidget*>(months->fromBox), static_cast<QWidget*>(months->toBox),
              static_cast<QWidget*>(months->scanButton)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(months->scanButton, Qt::Key_Return);
        QCOMPARE(desk.errors.size(), 1); // the empty library's message

        QTest::keyClick(months->scanButton, Qt::Key_Escape);
        QVERIFY(!months->isVisible());

        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_M));
        QTRY_VERIFY(months->isVisible()); // a shortcut clicks its button a moment later

        months->closeButton->setFocus();
        QTest::keyClick(months->closeButton, Qt::Key_Return);
        QVERIFY(!months->isVisible());
    }
};

QTEST_MAIN(MonthsWindowTest)
#include "months_window_test.moc"
