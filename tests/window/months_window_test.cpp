// The library window: opened from the main window in a folder without
// "spotlane.dat", archives added through the (doubled) file dialog, a range
// scanned with the main window's settings, and its keyboard habits.

#include <memory>

#include <QClipboard>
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
#include "path/report.h"
#include "picture/season_map_picture.h"
#include "records/month_library.h"
#include "window/compare_window.h"
#include "window/main_form.h"
#include "window/map_window.h"
#include "window/months_window.h"
#include "window/picture_view.h"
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

    // What the library window's scan of the range answered.
    RangeAnswer scannedRange(YearMonth from, YearMonth to) const {
        NoProgress quiet;
        return ScanLibrary(".", form->settings(), from, to, quiet);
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
        // The map draws the range's stations.
        const Stations expected = answer.stations().stations();
        const Stations& drawn = form->MapForm->canvas->picture().stations();
        QVERIFY(!expected.tx.empty());
        QCOMPARE(drawn.tx.size(), expected.tx.size());
        QCOMPARE(drawn.rx.size(), expected.rx.size());
        QCOMPARE(drawn.tx.front().spots, expected.tx.front().spots);
        QCOMPARE(QString::fromStdString(drawn.rx.front().locator),
                 QString::fromStdString(expected.rx.front().locator));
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
        const RangeAnswer answer = scannedRange({2024, 1}, {2024, 3});
        QCOMPARE(toolTipAt(months->seasonMap,
                           SeasonMapPicture(form->settings(), answer).cellRect(1, 3, 5).center()),
                 QString("2024-02: month missing"));
    }

    // The seasonal picture has a row for every month of the range, its last
    // one too, each cell coloured by its mean margin and telling its values
    // under the pointer: month, hour, band, mean margin and spots.
    void seasonalCellsShowTheirValues_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("tip");
        QTest::newRow("first month") << 0 << 3 << "2024-01, 3 UTC, 20 m: mean margin 8 dB, 6 spots";
        QTest::newRow("last month") << 2 << 3 << "2024-03, 3 UTC, 20 m: mean margin 18 dB, 4 spots";
        QTest::newRow("an hour without spots")
            << 1 << 4 << "2024-02, 4 UTC, 20 m: no mean margin (fewer than 4 spots), 0 spots";
    }

    void seasonalCellsShowTheirValues() {
        QFETCH(int, row);
        QFETCH(int, hour);
        QFETCH(QString, tip);
        addThreeMonths();
        QTest::mouseClick(months->scanButton, Qt::LeftButton);
        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));

        const RangeAnswer answer = scannedRange({2024, 1}, {2024, 3});
        const SeasonMapPicture picture(form->settings(), answer);
        constexpr int kBand20m = 5;
        const QRect cell = picture.cellRect(row, hour, kBand20m);
        QVERIFY(QRect(QPoint(0, 0), months->seasonPicture().size()).contains(cell));
        const std::optional<int64_t> margin =
            CellMargin(answer.months[static_cast<std::size_t>(row)].grid.at(hour, kBand20m));
        QCOMPARE(months->seasonPicture().pixelColor(cell.center()),
                 margin ? SeasonMapPicture::marginColour(*margin)
                        : SeasonMapPicture::noDataColour());
        QCOMPARE(toolTipAt(months->seasonMap, cell.center()), tip);
    }

    // "Save picture..." writes the seasonal picture as PNG or SVG by the
    // name's ending, "Copy" puts it on the clipboard; neither before a scan.
    void saveAndCopyTheSeasonalPicture() {
        QVERIFY(!months->saveSeasonButton->isEnabled());
        QVERIFY(!months->copySeasonButton->isEnabled());
        addThreeMonths();
        QTest::mouseClick(months->scanButton, Qt::LeftButton);
        QVERIFY(months->saveSeasonButton->isEnabled());
        QCOMPARE(months->saveSeasonButton->text(), QString("Save picture..."));

        desk.pictureFile = QDir::current().absoluteFilePath("season.png");
        QTest::mouseClick(months->saveSeasonButton, Qt::LeftButton);
        QImage saved;
        QVERIFY(saved.load(desk.pictureFile, "PNG"));
        QCOMPARE(saved.convertToFormat(months->seasonPicture().format()), months->seasonPicture());
        desk.pictureFile = QDir::current().absoluteFilePath("season.svg");
        QTest::mouseClick(months->saveSeasonButton, Qt::LeftButton);
        QFile svg(desk.pictureFile);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
        desk.pictureFile = QDir::current().absoluteFilePath("season.gif");
        QTest::mouseClick(months->saveSeasonButton, Qt::LeftButton);
        QCOMPARE(desk.errors.size(), 1);
        QVERIFY(desk.errors[0].contains(".png or .svg"));

        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(months->copySeasonButton, Qt::LeftButton);
        QCOMPARE(
            QGuiApplication::clipboard()->image().convertToFormat(months->seasonPicture().format()),
            months->seasonPicture());
    }

    // The report of a range comes beside the library window and never
    // covers it on a screen of 1280 x 800 or more; on one with room for all
    // three (1920 x 1080) it covers the main window neither.
    void reportWindowBesideTheLibrary() {
        addThreeMonths();
        QTest::mouseClick(months->scanButton, Qt::LeftButton);
        const QRect report = form->ReportForm->frameGeometry();
        const QRect library = months->frameGeometry();
        const QRect screen = months->screen()->availableGeometry();
        QVERIFY(screen.contains(report));
        if (screen.width() < 1280)
            QSKIP("run on the screens of 1280 x 800 and 1920 x 1080 (months_window_*_test)");
        const auto text = [](const QRect& r) {
            return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        const QString where = "report " + text(report) + ", library " + text(library) + ", main " +
                              text(form->frameGeometry());
        QVERIFY2(!report.intersects(library), qPrintable(where));
        if (screen.width() >= 1920)
            QVERIFY2(!report.intersects(form->frameGeometry()), qPrintable(where));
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

    // A range's report compared with another range of the library: the
    // report window's "Compare..." takes the range as A, B's form starts
    // as A, and Return in a field compares; the difference of the one cell
    // both share is exact (each side's margins are equal, so the difference
    // is certain and marked). Escape closes the comparison.
    void comparesTwoLibraryRanges() {
        addThreeMonths();
        selectRange("2024-01", "2024-01");
        QTest::mouseClick(months->scanButton, Qt::LeftButton);
        ReportWindow* report = form->ReportForm;
        QVERIFY(QTest::qWaitForWindowExposed(report));
        auto* openHours = report->findChild<QLabel*>("openHours");
        QVERIFY2(openHours->text().startsWith("Best: 20 m 03 UTC ("),
                 qPrintable(openHours->text()));
        QTest::mouseClick(report->findChild<QPushButton*>("compareWith"), Qt::LeftButton);
        CompareWindow* compare = report->comparison();
        QVERIFY(compare != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(compare));
        QCOMPARE(compare->sourceBox->currentText(), QString("Months on this computer"));
        QCOMPARE(compare->fromBox->currentText(), QString("2024-01"));
        QCOMPARE(compare->loc1->text(), QString::fromStdString(form->settings().stn1ML));
        compare->fromBox->setCurrentIndex(compare->fromBox->findText("2024-03"));
        compare->toBox->setCurrentIndex(compare->toBox->findText("2024-03"));
        compare->loc1->setFocus();
        QTest::keyClick(compare->loc1, Qt::Key_Return);
        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        const QString text = compare->reportText->toPlainText();
        QVERIFY2(text.contains("   2024-01, days 1 to 31, from the library of months\n") &&
                     text.contains("   2024-03, days 1 to 31, from the library of months\n"),
                 qPrintable(text));
        // January's 6 spots at -15 dB against March's 4 at -5 dB, at 03 UTC on 20 m.
        const QString row20m = text.section(QStringLiteral("\n  20| "), 1).section('\n', 0, 0);
        QCOMPARE(row20m.left(20), QString("   -    -    -  +10*"));
        QVERIFY(!compare->picture().isNull());
        QTest::keyClick(compare, Qt::Key_Escape);
        QVERIFY(!compare->isVisible());
    }
};

QTEST_MAIN(MonthsWindowTest)
#include "months_window_test.moc"
