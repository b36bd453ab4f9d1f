// The main window and the About window: start-up state, tab order, the field
// rules as the focus leaves a field, errors, About placement and the look.

#include <memory>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "core/convert.h"
#include "path/locator.h"
#include "window/about_form.h"
#include "window/form_controls.h"
#include "window/main_form.h"
#include "window_doubles.h"

namespace {

enum LeaveBy { ByTab, ByBacktab, ByClickOnButton, ByClickOnField };

const QColor kSilver(192, 192, 192);

QColor baseColour(const QLineEdit* field) {
    return field->palette().color(QPalette::Base);
}

QLineEdit* field(TMainForm& form, const QString& name) {
    auto* edit = form.findChild<QLineEdit*>(name);
    if (edit == nullptr)
        qFatal("no field %s", qPrintable(name));
    return edit;
}

// Puts the focus into `edit` and gives it `text`, as if typed.
void enterText(QLineEdit* edit, const QString& text) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->setText(text);
}

// Types `text` key by key; unlike QTest::keyClicks, also characters beyond
// ASCII, each as the key that carries it on a keyboard made for it.
void typeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

// Leaves the focused field the way the user would.
void leaveField(TMainForm& form, LeaveBy how) {
    QWidget* focused = QApplication::focusWidget();
    switch (how) {
    case ByTab:
        QTest::keyClick(focused, Qt::Key_Tab);
        break;
    case ByBacktab:
        QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case ByClickOnButton:
        // The import button: the chooser double cancels, so it imports nothing.
        QTest::mouseClick(form.InBttn, Qt::LeftButton);
        break;
    case ByClickOnField:
        QTest::mouseClick(form.dbw_ed, Qt::LeftButton);
        break;
    }
}

// Where the visible pixels of a label's text lie, in its form's coordinates.
QRect textInk(const QLabel* label) {
    const QFontMetrics fm = label->fontMetrics();
    if (label->wordWrap())
        return fm
            .boundingRect(QRect(QPoint(0, 0), label->size()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label->text())
            .translated(label->pos());
    return fm.tightBoundingRect(label->text()).translated(label->pos() + QPoint(0, fm.ascent()));
}

// Every label's text lies within the label and the form, and clear of every
// field, button and picture.
void checkLabelsUnclipped(QWidget* form) {
    const auto controls = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->text().isEmpty())
            continue; // the picture
        const QRect ink = textInk(label);
        // Tight boxes are rounded outwards to whole pixels: allow one either side.
        QVERIFY2(label->geometry().adjusted(-1, 0, 1, 0).contains(ink),
                 qPrintable(label->objectName()));
        QVERIFY2(form->rect().contains(ink), qPrintable(label->objectName()));
        for (const QWidget* other : controls) {
            const bool isControl = qobject_cast<const QLineEdit*>(other) != nullptr ||
                                   qobject_cast<const QPushButton*>(other) != nullptr ||
                                   other->objectName() == "Image1";
            if (!isControl)
                continue;
            QVERIFY2(!ink.intersects(other->geometry()),
                     qPrintable(label->objectName() + " overlaps " + other->objectName()));
        }
    }
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private:
    // A fresh form for each test, shown and active, with the desktop replaced.
    DesktopDouble desk;
    std::unique_ptr<TMainForm> form;

    bool showForm() {
        desk = DesktopDouble();
        form = std::make_unique<TMainForm>(desk.services());
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

private slots:
    void init() { QVERIFY(showForm()); }
    void cleanup() { form.reset(); }

    void startsWithDefaultsAndFocusOnImport() {
        const std::pair<const char*, const char*> texts[] = {
            {"stn1ML_ed", "EM89bt"}, {"stn1Lat_ed", "39.8125"}, {"stn1Lon_ed", "-83.8750"},
            {"stn2ML_ed", "JN18eu"}, {"stn2Lat_ed", "48.8542"}, {"stn2Lon_ed", "2.3750"},
            {"km1_ed", "300"},       {"km2_ed", "300"},         {"power_ed", "50"},
            {"dbw_ed", "17"},        {"thresh_ed", "-13"},      {"daylo_ed", "1"},
            {"dayhi_ed", "31"},      {"spots1_ed", "0k"},       {"spots2_ed", "0k"}};
        for (const auto& [name, text] : texts)
            QCOMPARE(field(*form, name)->text(), QString(text));

        for (const char* name :
             {"stn1Lat_ed", "stn1Lon_ed", "stn2Lat_ed", "stn2Lon_ed", "dbw_ed"}) {
            QVERIFY(field(*form, name)->isReadOnly());
            QCOMPARE(baseColour(field(*form, name)), kSilver);
        }
        for (QLineEdit* locator : {form->stn1ML_ed, form->stn2ML_ed}) {
            QVERIFY(!locator->isReadOnly());
            QCOMPARE(baseColour(locator), WindowColour());
        }
        for (QLineEdit* progress : {form->spots1_ed, form->spots2_ed}) {
            QVERIFY(progress->isReadOnly());
            QVERIFY(!progress->hasFrame());
        }

        // The window's start-up commits the same settings as the core's start-up.
        const PathSettings expected = StartupSettings(UserDecimalSeparator());
        const PathSettings& s = form->settings();
        QCOMPARE(s.stn1ML, expected.stn1ML);
        QCOMPARE(s.stn1Lat, expected.stn1Lat);
        QCOMPARE(s.stn1Lon, expected.stn1Lon);
        QCOMPARE(s.stn2ML, expected.stn2ML);
        QCOMPARE(s.stn2Lat, expected.stn2Lat);
        QCOMPARE(s.stn2Lon, expected.stn2Lon);
        QCOMPARE(s.dbw, 17);
        QVERIFY(s.locValid);

        QCOMPARE(QApplication::focusWidget(), form->InBttn);
        QVERIFY(!form->AboutForm->isVisible());
        QCOMPARE(form->windowTitle(), QString("WSPR spots evaluated over a path  ver1.2"));
        QCOMPARE(form->pos(), QPoint(177, 117));
        QVERIFY(desk.errors.isEmpty());
    }

    void tabFollowsTheLayoutNumbers() {
        const QStringList order = {"AboutBttn",   "stn1ML_ed",  "stn1Lat_ed", "stn1Lon_ed",
                                   "stn2ML_ed",   "stn2Lat_ed", "stn2Lon_ed", "ScanBttn",
                                   "km1_ed",      "km2_ed",     "power_ed",   "thresh_ed",
                                   "ExplainBttn", "dbw_ed",     "spots1_ed",  "spots2_ed",
                                   "daylo_ed",    "dayhi_ed",   "InBttn"};
        for (const QString& next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }
        form->ScanBttn->setFocus();
        QTest::keyClick(form->ScanBttn, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->stn2Lon_ed);
        // Every field was left with its start-up text: no rule complained.
        QVERIFY(desk.errors.isEmpty());
    }

    void leavingAFieldRunsItsRule_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("leaveBy");
        QTest::addColumn<QString>("shownIn");
        QTest::addColumn<QString>("shown");

        QTest::newRow("locator, Tab") << "stn1ML_ed"
                                      << "EM89" << int(ByTab) << "stn1Lat_ed"
                                      << "39.5208";
        QTest::newRow("locator, Shift+Tab") << "stn2ML_ed"
                                            << "em89BT" << int(ByBacktab) << "stn2Lon_ed"
                                            << "-83.8750";
        QTest::newRow("locator, click on a button")
            << "stn2ML_ed"
            << "EM89" << int(ByClickOnButton) << "stn2Lon_ed"
            << "-82.9583";
        QTest::newRow("locator of 8 characters, click on a field")
            << "stn2ML_ed"
            << "EM89bt12" << int(ByClickOnField) << "stn2Lat_ed"
            << "39.8125";
        QTest::newRow("radius clamped, Tab") << "km1_ed"
                                             << "5000" << int(ByTab) << "km1_ed"
                                             << "1000";
        QTest::newRow("radius normalised, click on a field")
            << "km2_ed"
            << " 250.50 " << int(ByClickOnField) << "km2_ed"
            << "250.5";
        QTest::newRow("radius below 1, click on a button")
            << "km1_ed"
            << "0.5" << int(ByClickOnButton) << "km1_ed"
            << "1";
        QTest::newRow("power, Tab") << "power_ed"
                                    << "100" << int(ByTab) << "dbw_ed"
                                    << "20";
        QTest::newRow("power in exponent form, click on a button")
            << "power_ed"
            << "1e3" << int(ByClickOnButton) << "dbw_ed"
            << "30";
        QTest::newRow("power below 1 W, Shift+Tab") << "power_ed"
                                                    << "0.2" << int(ByBacktab) << "dbw_ed"
                                                    << "-7";
    }

    // The rule's result shows where it belongs; any other field keeps the
    // user's text as typed.
    void leavingAFieldRunsItsRule() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(int, leaveBy);
        QFETCH(QString, shownIn);
        QFETCH(QString, shown);

        enterText(field(*form, fieldName), typed);
        leaveField(*form, LeaveBy(leaveBy));
        QCOMPARE(field(*form, shownIn)->text(), shown);
        if (shownIn != fieldName)
            QCOMPARE(field(*form, fieldName)->text(), typed);
        QVERIFY(desk.errors.isEmpty());
    }

    void integerRulesStoreAndKeepTheText_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("leaveBy");
        QTest::addColumn<int>("stored");

        QTest::newRow("threshold in hexadecimal, Tab") << "thresh_ed"
                                                       << "$10" << int(ByTab) << 16;
        QTest::newRow("first day after a blank, click on a button")
            << "daylo_ed"
            << " 7" << int(ByClickOnButton) << 7;
        QTest::newRow("last day out of any month, click on a field")
            << "dayhi_ed"
            << "40" << int(ByClickOnField) << 40;
    }

    void integerRulesStoreAndKeepTheText() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(int, leaveBy);
        QFETCH(int, stored);

        enterText(field(*form, fieldName), typed);
        leaveField(*form, LeaveBy(leaveBy));
        const PathSettings& s = form->settings();
        const int32_t value = fieldName == "thresh_ed"  ? s.thresh
                              : fieldName == "daylo_ed" ? s.daylo
                                                        : s.dayhi;
        QCOMPARE(value, stored);
        QCOMPARE(field(*form, fieldName)->text(), typed);
    }

    void switchingWindowsCommitsNothing_data() {
        QTest::addColumn<QString>("switchTo");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shownIn");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("radius, to About") << "About"
                                          << "km1_ed"
                                          << "5000"
                                          << "km1_ed"
                                          << "5000"
                                          << "1000";
        QTest::newRow("locator, to another window with a field of its own") << "window"
                                                                            << "stn1ML_ed"
                                                                            << "EM89"
                                                                            << "stn1Lat_ed"
                                                                            << "39.8125"
                                                                            << "39.5208";
        QTest::newRow("power, to another program") << "program"
                                                   << "power_ed"
                                                   << "100"
                                                   << "dbw_ed"
                                                   << "17"
                                                   << "20";
    }

    // The field keeps the focus inside its window: nothing is committed while
    // the user is elsewhere, and leaving the field on return commits it.
    void switchingWindowsCommitsNothing() {
        QFETCH(QString, switchTo);
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(QString, shownIn);
        QFETCH(QString, before);
        QFETCH(QString, after);
        form->AboutBttn->click();
        form->windowHandle()->requestActivate();
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        QLineEdit* edit = field(*form, fieldName);
        enterText(edit, typed);

        QWidget other;
        QLineEdit otherField(&other);
        QWindow foreign;
        if (switchTo == "About") {
            // The main window's own windows count as active with it: asked
            // for by their window, as a click on it would.
            form->AboutForm->windowHandle()->requestActivate();
            QTRY_COMPARE(QApplication::activeWindow(), form->AboutForm);
        } else if (switchTo == "window") {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            otherField.setFocus();
            QCOMPARE(QApplication::focusWidget(), &otherField);
        } else {
            // A window without widgets stands for another program's.
            foreign.show();
            foreign.requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&foreign));
            QCOMPARE(QApplication::activeWindow(), nullptr);
        }
        QCOMPARE(field(*form, shownIn)->text(), before);
        QVERIFY(desk.errors.isEmpty());

        form->windowHandle()->requestActivate();
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        QCOMPARE(QApplication::focusWidget(), edit);
        leaveField(*form, ByTab);
        QCOMPARE(field(*form, shownIn)->text(), after);
    }

    void typedLatin1CharactersReachTheRulesAsSingleBytes_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("locator") << "stn1ML_ed" << QString::fromUtf8("EM89b\u00e9")
                                 << QByteArray("EM89b\xe9") << QString();
        QTest::newRow("locator of six such characters")
            << "stn2ML_ed" << QString::fromUtf8("\u00df\u00e9\u00e0\u00fc\u00f1\u00e7")
            << QByteArray("\xdf\xe9\xe0\xfc\xf1\xe7") << QString();
        QTest::newRow("threshold, quoted back in the message")
            << "thresh_ed" << QString::fromUtf8("-1\u00b0") << QByteArray()
            << QString::fromUtf8("'-1\u00b0' is not a valid integer value.");
    }

    // Typed as keys: each character is the one byte of the window's
    // single-byte character set, so a locator of six accented characters is
    // six bytes long, and a message quotes the character as typed.
    void typedLatin1CharactersReachTheRulesAsSingleBytes() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        QLineEdit* edit = field(*form, fieldName);
        edit->setFocus(Qt::OtherFocusReason);
        edit->clear();
        typeKeys(edit, typed);
        QCOMPARE(edit->text(), typed);
        leaveField(*form, ByTab);
        if (fieldName == "stn1ML_ed")
            QCOMPARE(QByteArray::fromStdString(form->settings().stn1ML), stored);
        else if (fieldName == "stn2ML_ed")
            QCOMPARE(QByteArray::fromStdString(form->settings().stn2ML), stored);
        QCOMPARE(desk.errors, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void invalidLocatorTurnsRedUntilAValidOne() {
        enterText(form->stn1ML_ed, "SM89bt");
        leaveField(*form, ByTab);
        QCOMPARE(baseColour(form->stn1ML_ed), QColor(Qt::red));
        // The displays keep the last valid point; the settings hold what the
        // decoding left (a valid latitude, no longitude).
        QCOMPARE(form->stn1Lat_ed->text(), QString("39.8125"));
        QCOMPARE(form->stn1Lon_ed->text(), QString("-83.8750"));
        QCOMPARE(form->settings().stn1Lon, NO_POSITION);
        QCOMPARE(form->settings().stn1ML, std::string("SM89bt"));

        enterText(form->stn1ML_ed, "EM8");
        leaveField(*form, ByClickOnField);
        QCOMPARE(baseColour(form->stn1ML_ed), QColor(Qt::red));

        enterText(form->stn1ML_ed, "JN18eu");
        leaveField(*form, ByTab);
        QCOMPARE(baseColour(form->stn1ML_ed), WindowColour());
        QCOMPARE(form->stn1Lat_ed->text(), QString("48.8542"));
        QCOMPARE(baseColour(form->stn2ML_ed), WindowColour());
        QVERIFY(desk.errors.isEmpty());
    }

    void failingRuleShowsItsMessage_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");

        QTest::newRow("radius not a number") << "km1_ed"
                                             << "abc"
                                             << "'abc' is not a valid floating point value.";
        QTest::newRow("empty radius") << "km2_ed"
                                      << ""
                                      << "'' is not a valid floating point value.";
        QTest::newRow("radius with a comma") << "km1_ed"
                                             << "1,5"
                                             << "'1,5' is not a valid floating point value.";
        QTest::newRow("zero power") << "power_ed"
                                    << "0"
                                    << "Floating point division by zero.";
        QTest::newRow("negative power") << "power_ed"
                                        << "-1"
                                        << "Invalid floating point operation.";
        QTest::newRow("power beyond a double") << "power_ed"
                                               << "1e999"
                                               << "Floating point overflow.";
        QTest::newRow("threshold with decimals") << "thresh_ed"
                                                 << "-13.5"
                                                 << "'-13.5' is not a valid integer value.";
        QTest::newRow("last day with a trailing blank") << "dayhi_ed"
                                                        << "7 "
                                                        << "'7 ' is not a valid integer value.";
    }

    // The message reaches the presenter once; the field keeps the rejected
    // text, nothing else changes, and the window goes on working.
    void failingRuleShowsItsMessage() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(QString, message);

        QLineEdit* edit = field(*form, fieldName);
        enterText(edit, typed);
        leaveField(*form, ByTab);
        QCOMPARE(desk.errors, QStringList{message});
        QCOMPARE(edit->text(), typed);
        QCOMPARE(form->km1_ed->text(), fieldName == "km1_ed" ? typed : QString("300"));
        QCOMPARE(form->dbw_ed->text(), QString("17"));
        QCOMPARE(form->settings().km1, 300.0);
        QCOMPARE(form->settings().thresh, -13);

        enterText(edit, "20");
        leaveField(*form, ByTab);
        QCOMPARE(desk.errors.size(), 1);
    }

    void aboutAppearsBesideTheMainWindowOnce() {
        QTest::mouseClick(form->AboutBttn, Qt::LeftButton);
        QVERIFY(form->AboutForm->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(form->AboutForm));
        QCOMPARE(form->AboutForm->pos(), form->pos() + QPoint(20, 20));

        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->move(300, 200);
        QTest::mouseClick(form->AboutBttn, Qt::LeftButton);
        QCOMPARE(form->AboutForm->pos(), QPoint(320, 220));
        QVERIFY(QTest::qWaitForWindowActive(form->AboutForm));
        QCOMPARE(form->findChildren<TAboutForm*>().size(), 1);

        form->AboutForm->close();
        QVERIFY(!form->AboutForm->isVisible());
        QVERIFY(form->isVisible());
        QTest::mouseClick(form->AboutBttn, Qt::LeftButton);
        QVERIFY(form->AboutForm->isVisible());
        QCOMPARE(form->findChildren<TAboutForm*>().size(), 1);
    }

    void escapeClosesAbout() {
        QTest::mouseClick(form->AboutBttn, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(form->AboutForm));
        QTest::keyClick(form->AboutForm, Qt::Key_Escape);
        QVERIFY(!form->AboutForm->isVisible());
        QVERIFY(form->isVisible());
    }

    // The import button, focused at start-up, looks as it does once the
    // keyboard has brought the focus back to it: with its focus frame.
    void focusFrameShowsFromTheStart() {
        const QImage atStart = form->InBttn->grab().toImage();
        QTest::keyClick(form->InBttn, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->InBttn);
        QCOMPARE(form->InBttn->grab().toImage(), atStart);
    }

    // The message loop ends when the main window closes, About open or not.
    void closingTheMainWindowEndsTheProgram() {
        QTest::mouseClick(form->AboutBttn, Qt::LeftButton);
        QVERIFY(form->AboutForm->isVisible());
        QTimer::singleShot(0, form.get(), [this] { form->close(); });
        QTimer safetyNet; // ends a loop that the close failed to end
        safetyNet.setSingleShot(true);
        connect(&safetyNet, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        safetyNet.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void labelsShowTheirWholeText() {
        checkLabelsUnclipped(form.get());
        checkLabelsUnclipped(form->AboutForm);
        // About names every archive format the import reads.
        for (const char* format : {".csv,", ".csv.gz", ".zip"})
            QVERIFY(form->AboutForm->Label2->text().contains(format));
        QCOMPARE(form->Label18->text(), QString(59, '_'));
        QCOMPARE(form->AboutForm->Label1->text(),
                 QString("spotlane spot evaluation 1.2\nby the spotlane developers"));
    }

    void pictureShowsTheIconCutToItsControl() {
        QCOMPARE(form->Image1->size(), QSize(33, 28));
        QCOMPARE(form->Image1->pixmap().size(), QSize(32, 32));
        QCOMPARE(form->Image1->alignment(), Qt::AlignLeft | Qt::AlignTop);
        const QList<QSize> sizes = form->windowIcon().availableSizes();
        for (int size : {16, 32, 48})
            QVERIFY(sizes.contains(QSize(size, size)));
    }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
