#include "window/main_form.h"

#include <string>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "core/convert.h"
#include "import/csv_import.h"
#include "path/report.h"
#include "path/scan.h"
#include "records/month_note.h"
#include "window/about_form.h"
#include "window/command_run.h"
#include "window/field_progress.h"
#include "window/form_controls.h"
#include "window/map_window.h"
#include "window/months_window.h"
#include "window/report_window.h"
#include "window/screen_fit.h"
#include "window/text_window.h"
#include "window/viewer.h"
#include "window/waterfall_icon.h"

namespace {

// Client area for an outer size of about 401 x 323 with a usual frame.
constexpr int kClientWidth = 393;
constexpr int kClientHeight = 296;
constexpr QPoint kScreenPosition(177, 117);
// Where the About window appears, from the main window's outer top-left corner.
constexpr QPoint kAboutOffset(20, 20);

constexpr const char* kExplanationFile = "wsprexpl.txt";

// The core works in single-byte characters, as typed into the fields.
std::string fieldText(const QLineEdit* field) {
    return field->text().toLatin1().toStdString();
}

QString qtText(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TMainForm::TMainForm(WindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), decimalSep_(UserDecimalSeparator()) {
    setWindowTitle(QStringLiteral("WSPR spots evaluated over a path  ver1.2"));
    setWindowIcon(WaterfallIcon());
    setFont(FormFont());
    resize(kClientWidth, kClientHeight);
    move(kScreenPosition);
    KeepOnScreen(this);
    createControls();
    orderTabs();
    connectHandlers();
    FormCreate();
    AboutForm = new TAboutForm(this);
    ReportForm = new ReportWindow(services_, this);
    MonthsForm = new MonthsWindow(services_, settings_, ReportForm, this);
    ExplainForm = new TextWindow(this);
    MapForm = new MapWindow(services_, settings_,
                            {[this](Station station, const std::string& locator) {
                                 if (station == Station::One)
                                     mapPicked(stn1ML_ed, &TMainForm::stn1ML_edExit, locator);
                                 else
                                     mapPicked(stn2ML_ed, &TMainForm::stn2ML_edExit, locator);
                             },
                             [this](Station station, const std::string& km) {
                                 if (station == Station::One)
                                     mapPicked(km1_ed, &TMainForm::km1_edExit, km);
                                 else
                                     mapPicked(km2_ed, &TMainForm::km2_edExit, km);
                             }},
                            this);
    MonthsForm->showStations = [this](const Stations& stations, const PathSettings& scanned,
                                      const std::string& scope) {
        MapForm->setStations(stations, scanned, scope);
    };
    InBttn->setFocus();
    // The focused button shows its focus frame from the start, not only
    // once a key has been pressed: the window is meant to be used by keys.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

// Closing the window moves the focus once more while the controls go; no
// rule may run then.
TMainForm::~TMainForm() {
    disconnect(qApp, nullptr, this, nullptr);
}

// The window closes at once, also while a command runs: the command ends at
// its next event round, and the program with it.
void TMainForm::closeEvent(QCloseEvent* event) {
    closing_ = true;
    MonthsForm->close(); // stops a command it runs
    QWidget::closeEvent(event);
}

void TMainForm::connectHandlers() {
    connect(InBttn, &QPushButton::clicked, this, &TMainForm::InBttnClick);
    connect(ScanBttn, &QPushButton::clicked, this, &TMainForm::ScanBttnClick);
    connect(AboutBttn, &QPushButton::clicked, this, &TMainForm::AboutBttnClick);
    connect(ExplainBttn, &QPushButton::clicked, this, &TMainForm::ExplainBttnClick);
    connect(MonthsBttn, &QPushButton::clicked, this, &TMainForm::MonthsBttnClick);
    connect(MapBttn, &QPushButton::clicked, this, &TMainForm::MapBttnClick);
    connect(qApp, &QApplication::focusChanged, this, &TMainForm::focusMoved);
}

// The fields get their start-up texts; the locator and power rules run as if
// each field had been left, which computes the coordinates and the dBW value.
void TMainForm::FormCreate() {
    stn1ML_ed->setText(qtText(std::string(kDefaultLocator1)));
    stn1ML_edExit();
    stn2ML_ed->setText(qtText(std::string(kDefaultLocator2)));
    stn2ML_edExit();
    km1_ed->setText(qtText(RealToText(settings_.km1, decimalSep_)));
    km2_ed->setText(qtText(RealToText(settings_.km2, decimalSep_)));
    power_ed->setText(qtText(RealToText(settings_.power, decimalSep_)));
    power_edExit();
    thresh_ed->setText(QString::number(settings_.thresh));
    daylo_ed->setText(QString::number(settings_.daylo));
    dayhi_ed->setText(QString::number(settings_.dayhi));
}

void TMainForm::InBttnClick() {
    if (commandRunning_)
        return;
    CommandRun run(commandRunning_);
    const QString path = services_.chooseCsvFile(this);
    if (path.isEmpty())
        return;
    // The dialog has just gone, and the window has not yet been told to
    // paint where it was: painted whole now, before the import draws its
    // progress field, so that the field never shows on the dialog's remains.
    repaint();
    runGuarded([&] {
        {
            FieldProgress progress(spots1_ed, closing_);
            RunImport(QFile::encodeName(path).toStdString(), ".", record_, reader_, progress);
        }
        // An import without a record (an empty file) shows what an empty
        // record file holds, not the count of the import before it.
        if (QFileInfo(QString::fromLatin1(kSpotFileName)).size() == 0)
            spots1_ed->setText(QStringLiteral("0k"));
        services_.beep();
    });
}

// The scan works on a copy of the settings taken now, so that its report
// describes exactly what it evaluated, even if a field is left meanwhile.
void TMainForm::ScanBttnClick() {
    if (commandRunning_)
        return;
    CommandRun run(commandRunning_);
    runGuarded([&] {
        ScanAnswer answer{settings_, {}, {}, RecordFileScope(ReadMonthNote("."))};
        std::string report;
        // The stations are counted for an open map only, which draws them:
        // counting costs the scan a tenth more.
        const bool mapShown = MapForm->isVisible();
        StationTally stations;
        {
            FieldProgress progress(spots2_ed, closing_);
            report = RunScan(".", settings_, grid_, record_, progress, &answer.totals,
                             mapShown ? &stations : nullptr);
        }
        answer.grid = grid_;
        services_.beep();
        ReportForm->showAnswer(answer, qtText(report), this);
        MapForm->setStations(stations.stations(), settings_,
                             mapShown ? ScopeText(settings_, answer.scope) : std::string());
        // The report window shows the report already: a viewer that does
        // not start is no loss worth a word.
        services_.openInViewer(QString::fromLatin1(kReportFileName), [] {});
    });
}

// About comes beside the main window each time, also when it is open
// already; placed on the screen then too, as showing it would.
void TMainForm::AboutBttnClick() {
    AboutForm->move(pos() + kAboutOffset);
    AboutForm->show();
    FitOnScreen(AboutForm);
    AboutForm->raise();
    AboutForm->activateWindow();
}

// The explanation is the only place that explains the report's numbers:
// where no viewer starts, it is shown in a window of our own. The working
// folder's copy comes first (the user's own notes, a menu start's copy);
// a folder without one, such as any folder a terminal starts the installed
// program in, shows the installed copy. The failure comes later, from the
// event loop; the window may be gone by then.
void TMainForm::ExplainBttnClick() {
    const QPointer<TMainForm> form(this);
    QString name = QString::fromLatin1(kExplanationFile);
    const QString folder = QDir::currentPath();
    if (!QFile::exists(name) && !services_.docFolder.isEmpty()) {
        const QString installed = QDir(services_.docFolder).absoluteFilePath(name);
        if (QFile::exists(installed))
            name = installed;
    }
    services_.openInViewer(name, [form, name, folder] {
        if (form && !form->closing_ && !form->ExplainForm->showFile(name))
            form->services_.showNotice(form, MissingFileText(name, folder));
    });
}

// The library needs no "spotlane.dat": the window opens whatever the folder holds.
void TMainForm::MonthsBttnClick() {
    MonthsForm->showLibrary();
}

void TMainForm::MapBttnClick() {
    MapForm->showMap();
}

void TMainForm::mapPicked(QLineEdit* field, void (TMainForm::*exitHandler)(),
                          const std::string& text) {
    field->setText(qtText(text));
    (this->*exitHandler)();
}

void TMainForm::pathChanged() {
    if (MapForm != nullptr)
        MapForm->refresh();
}

void TMainForm::stn1ML_edExit() {
    commitLocator(Station::One, stn1ML_ed, stn1Lat_ed, stn1Lon_ed);
}

void TMainForm::stn2ML_edExit() {
    commitLocator(Station::Two, stn2ML_ed, stn2Lat_ed, stn2Lon_ed);
}

// A valid locator shows its point and clears the red; an invalid one only
// turns the field red, and the displays keep the last valid point.
void TMainForm::commitLocator(Station station, QLineEdit* field, QLineEdit* latDisplay,
                              QLineEdit* lonDisplay) {
    runGuarded([&] {
        const LocatorCommit result =
            CommitLocator(settings_, station, fieldText(field), decimalSep_);
        if (result.valid) {
            latDisplay->setText(qtText(result.latText));
            lonDisplay->setText(qtText(result.lonText));
            SetFieldColour(field, WindowColour());
        } else {
            SetFieldColour(field, Qt::red);
        }
    });
    pathChanged();
}

void TMainForm::km1_edExit() {
    runGuarded([this] {
        km1_ed->setText(
            qtText(CommitRadius(settings_, Station::One, fieldText(km1_ed), decimalSep_)));
    });
    pathChanged();
}

void TMainForm::km2_edExit() {
    runGuarded([this] {
        km2_ed->setText(
            qtText(CommitRadius(settings_, Station::Two, fieldText(km2_ed), decimalSep_)));
    });
    pathChanged();
}

// The power field keeps the user's text; only the dBW display changes.
void TMainForm::power_edExit() {
    runGuarded([this] {
        dbw_ed->setText(qtText(CommitPower(settings_, fieldText(power_ed), decimalSep_)));
    });
}

void TMainForm::thresh_edExit() {
    runGuarded([this] { CommitThreshold(settings_, fieldText(thresh_ed)); });
}

void TMainForm::daylo_edExit() {
    runGuarded([this] { CommitDayLo(settings_, fieldText(daylo_ed)); });
}

void TMainForm::dayhi_edExit() {
    runGuarded([this] { CommitDayHi(settings_, fieldText(dayhi_ed)); });
}

void TMainForm::focusMoved(QWidget* old, QWidget* now) {
    // Switching to another window, or to no window, commits nothing: the
    // field still has the focus inside this window.
    if (old == nullptr || now == nullptr || now->window() != this)
        return;
    const std::pair<QLineEdit*, void (TMainForm::*)()> exits[] = {
        {stn1ML_ed, &TMainForm::stn1ML_edExit}, {stn2ML_ed, &TMainForm::stn2ML_edExit},
        {km1_ed, &TMainForm::km1_edExit},       {km2_ed, &TMainForm::km2_edExit},
        {power_ed, &TMainForm::power_edExit},   {thresh_ed, &TMainForm::thresh_edExit},
        {daylo_ed, &TMainForm::daylo_edExit},   {dayhi_ed, &TMainForm::dayhi_edExit}};
    for (const auto& [field, exitHandler] : exits) {
        if (old == field) {
            (this->*exitHandler)();
            return;
        }
    }
}

void TMainForm::runGuarded(const std::function<void()>& action) {
    const std::optional<std::string> failure = CommandFailure(action);
    // A command that failed while it was being cancelled has no window left
    // to report to.
    if (failure && !closing_)
        services_.showError(this, qtText(*failure));
}
