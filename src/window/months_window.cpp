#include "window/months_window.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/errors.h"
#include "library/month_add.h"
#include "path/library_scan.h"
#include "path/range_export.h"
#include "picture/heat_map_picture.h"
#include "picture/picture_file.h"
#include "picture/season_map_picture.h"
#include "records/month_library.h"
#include "window/command_run.h"
#include "window/field_progress.h"
#include "window/form_controls.h"
#include "window/picture_view.h"
#include "window/report_window.h"
#include "window/screen_fit.h"
#include "window/screen_placement.h"
#include "window/server_range.h"

namespace {

// The library lives in the working folder, as "spotlane.dat" does.
constexpr const char* kLibraryDir = ".";

// Room for about a year of months above the seasonal picture; at least the
// list and the commands, the picture scrolling.
constexpr QSize kWantedSize(720, 640);
constexpr QSize kLeastSize(480, 320);

// A server's range, the first time: the year up to the current month.
constexpr int kServerRangeMonths = 12;

// Enables `button` for as long as it lives.
class EnabledWhile {
public:
    explicit EnabledWhile(QPushButton* button) : button_(button) { button_->setEnabled(true); }
    ~EnabledWhile() { button_->setEnabled(false); }
    EnabledWhile(const EnabledWhile&) = delete;
    EnabledWhile& operator=(const EnabledWhile&) = delete;

private:
    QPushButton* button_;
};

QString qtText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* addButtonTo(QWidget* window, const char* name, const QString& text) {
    auto* button = new QPushButton(text, window);
    button->setObjectName(QString::fromLatin1(name));
    // Return and Enter press the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

QLineEdit* progressField(QWidget* window, const char* name) {
    auto* field = new QLineEdit(window);
    field->setObjectName(QString::fromLatin1(name));
    MakeProgressField(field);
    field->setFixedWidth(80);
    return field;
}

// The name of an input as the summary shows it: the file's own name.
QString inputName(const std::string& input) {
    return QFileInfo(qtText(input)).fileName();
}

// "Stored: 2024-01, 2024-02 (2024-02 of b.csv replaces a.csv); not stored:
// 12 spots of months under 1% of their input, 3 undated". `inputs` are the names the
// results were added under, in the same order.
QString addSummary(const std::vector<AddResult>& results, const QStringList& inputs) {
    std::set<YearMonth> months;
    QStringList replacements;
    int64_t strays = 0;
    int64_t undated = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        for (const AddResult::Month& m : results[i].months) {
            months.insert(m.month);
            if (!m.replaced.empty())
                replacements << qtText(m.month.text()) + QStringLiteral(" of ") +
                                    QFileInfo(inputs[static_cast<qsizetype>(i)]).fileName() +
                                    QStringLiteral(" replaces ") + inputName(m.replaced);
        }
        strays += results[i].strays;
        undated += results[i].undated;
    }
    QString text = QStringLiteral("Stored: ");
    if (months.empty())
        text += QStringLiteral("no month");
    QString separator;
    for (const YearMonth& m : months) {
        text += separator + qtText(m.text());
        separator = QStringLiteral(", ");
    }
    if (!replacements.isEmpty())
        text += QStringLiteral(" (") + replacements.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (strays > 0 || undated > 0)
        text += QStringLiteral("; not stored: %1 spots of months under 1% of their input, %2 "
                               "undated")
                    .arg(strays)
                    .arg(undated);
    return text;
}

} // namespace

// A window of its own that belongs to the main window: it never keeps the
// program running once the main window is closed.
MonthsWindow::MonthsWindow(WindowServices services, const PathSettings& settings,
                           ReportWindow* report, QWidget* mainForm)
    : QWidget(mainForm, Qt::Window), services_(std::move(services)), settings_(settings),
      report_(report) {
    setWindowTitle(QStringLiteral("spotlane library of months"));
    setAttribute(Qt::WA_QuitOnClose, false);
    KeepOnScreen(this);
    createControls();
    fitListToMonths();
    showSource();
    connect(sourceBox, &QComboBox::currentIndexChanged, this, [this] {
        showSource();
        RememberScanSource(chosenSource());
    });
    connect(addButton, &QPushButton::clicked, this,
            [this] { runCommand([this] { addArchives(); }); });
    connect(scanButton, &QPushButton::clicked, this,
            [this] { runCommand([this] { scanRange(); }); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
    connect(saveSeasonButton, &QPushButton::clicked, this, &MonthsWindow::saveSeasonPicture);
    connect(copySeasonButton, &QPushButton::clicked, this, &MonthsWindow::copySeasonPicture);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

MonthsWindow::~MonthsWindow() = default;

void MonthsWindow::createControls() {
    const ScanSource remembered = RememberedScanSource();
    sourceBox = new QComboBox(this);
    sourceBox->setObjectName(QStringLiteral("sourceBox"));
    sourceBox->addItems(
        {QStringLiteral("Months on this computer"), QStringLiteral("A ClickHouse server")});
    sourceBox->setCurrentIndex(remembered.clickHouse ? 1 : 0);
    auto* sourceLabel = new QLabel(QStringLiteral("&Source"), this);
    sourceLabel->setBuddy(sourceBox);
    serverUrl = new QLineEdit(remembered.url, this);
    serverUrl->setObjectName(QStringLiteral("serverUrl"));
    serverUrl->setToolTip(QStringLiteral("The server's address, http://HOST:PORT/, or public: "
                                         "the community's copy of the whole archive. A user "
                                         "and password come from the environment or "
                                         "~/.config/spotlane/clickhouse"));
    serverTable = new QLineEdit(remembered.table, this);
    serverTable->setObjectName(QStringLiteral("serverTable"));
    serverTable->setToolTip(QStringLiteral("The table of spots, as DATABASE.TABLE"));
    serverTable->setFixedWidth(120);
    serverRow = new QWidget(this);
    auto* urlLabel = new QLabel(QStringLiteral("&URL"), serverRow);
    urlLabel->setBuddy(serverUrl);
    auto* tableLabel = new QLabel(QStringLiteral("T&able"), serverRow);
    tableLabel->setBuddy(serverTable);
    auto* serverFields = new QHBoxLayout(serverRow);
    serverFields->setContentsMargins(0, 0, 0, 0);
    serverFields->addWidget(urlLabel);
    serverFields->addWidget(serverUrl, 1);
    serverFields->addWidget(tableLabel);
    serverFields->addWidget(serverTable);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(sourceBox);
    sourceRow->addWidget(serverRow, 1);
    sourceRow->addStretch();
    sourceNote = new QLabel(QStringLiteral("The list and Add archives are for the months on this "
                                           "computer; the range below is scanned on the server."),
                            this);
    sourceNote->setObjectName(QStringLiteral("sourceNote"));
    sourceNote->setTextFormat(Qt::PlainText);
    sourceNote->setWordWrap(true);

    monthList = new QTreeWidget(this);
    monthList->setObjectName(QStringLiteral("monthList"));
    monthList->setRootIsDecorated(false);
    monthList->setHeaderLabels({QStringLiteral("Month"), QStringLiteral("Spots"),
                                QStringLiteral("Days"), QStringLiteral("Bytes"),
                                QStringLiteral("Source")});
    monthList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    monthList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    addButton = addButtonTo(this, "addButton", QStringLiteral("Add archives..."));
    addProgress = progressField(this, "addProgress");
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(addButton);
    addRow->addWidget(addProgress);
    addRow->addStretch();

    fromBox = new QComboBox(this);
    fromBox->setObjectName(QStringLiteral("fromBox"));
    toBox = new QComboBox(this);
    toBox->setObjectName(QStringLiteral("toBox"));
    scanButton = addButtonTo(this, "scanButton", QStringLiteral("Scan range"));
    scanButton->setToolTip(QStringLiteral("Scans the months from the first to the second with "
                                          "the main window's settings into spotlane.txt"));
    scanProgress = progressField(this, "scanProgress");
    cancelButton = addButtonTo(this, "cancelButton", QStringLiteral("Cancel"));
    cancelButton->setToolTip(QStringLiteral("Stops the running scan"));
    cancelButton->setEnabled(false); // only while a scan runs
    auto* fromLabel = new QLabel(QStringLiteral("&From"), this);
    fromLabel->setBuddy(fromBox);
    auto* toLabel = new QLabel(QStringLiteral("&to"), this);
    toLabel->setBuddy(toBox);
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(fromLabel);
    scanRow->addWidget(fromBox);
    scanRow->addWidget(toLabel);
    scanRow->addWidget(toBox);
    scanRow->addWidget(scanButton);
    scanRow->addWidget(scanProgress);
    scanRow->addWidget(cancelButton);
    scanRow->addStretch();

    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);

    seasonMap = new PictureView;
    seasonMap->setObjectName(QStringLiteral("seasonMap"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(seasonMap);
    scroll->setFrameShape(QFrame::NoFrame);

    saveSeasonButton = addButtonTo(this, "saveSeasonButton", QStringLiteral("Save picture..."));
    copySeasonButton = addButtonTo(this, "copySeasonButton", QStringLiteral("Copy"));
    // Nothing to save or copy before the first range is scanned.
    saveSeasonButton->setEnabled(false);
    copySeasonButton->setEnabled(false);
    closeButton = addButtonTo(this, "closeButton", QStringLiteral("Close"));
    auto* closeRow = new QHBoxLayout;
    closeRow->addWidget(saveSeasonButton);
    closeRow->addWidget(copySeasonButton);
    closeRow->addStretch();
    closeRow->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sourceRow);
    layout->addWidget(sourceNote);
    layout->addWidget(monthList);
    layout->addLayout(addRow);
    layout->addLayout(scanRow);
    layout->addWidget(status);
    layout->addWidget(scroll, 1);
    layout->addLayout(closeRow);

    QWidget* const chain[] = {
        sourceBox,  serverUrl,  serverTable,  monthList, addButton,        fromBox,
        toBox,      scanButton, cancelButton, scroll,    saveSeasonButton, copySeasonButton,
        closeButton};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void MonthsWindow::showLibrary() {
    if (!isVisible()) {
        QWidget* mainForm = parentWidget();
        // Before the first showing the frame is not known yet: the main
        // window's is the best guess.
        const QSize frameExtra = mainForm->frameGeometry().size() - mainForm->size();
        const QRect frame =
            PlaceBeside(mainForm->frameGeometry(), kWantedSize + frameExtra,
                        kLeastSize + frameExtra, mainForm->screen()->availableGeometry());
        resize(frame.size() - frameExtra);
        move(frame.topLeft());
    }
    runCommand([this] { listMonths(); });
    show();
    raise();
    activateWindow();
    (addButton->isEnabled() ? addButton : scanButton)->setFocus();
}

bool MonthsWindow::serverChosen() const {
    return sourceBox->currentIndex() == 1;
}

ScanSource MonthsWindow::chosenSource() const {
    return {serverChosen(), serverUrl->text().trimmed(), serverTable->text().trimmed()};
}

// The months on this computer can be listed and added to; a server's are
// scanned as they are there, so only its range applies.
void MonthsWindow::showSource() {
    const bool server = serverChosen();
    serverRow->setVisible(server);
    sourceNote->setVisible(server);
    monthList->setEnabled(!server);
    addButton->setEnabled(!server);
    fillRange();
}

// The ends of the range: the library's months, or every month of the
// archive for a server. A range chosen before keeps its months where the
// source has them.
void MonthsWindow::fillRange() {
    const QVariant from = fromBox->currentData();
    const QVariant to = toBox->currentData();
    std::vector<int> keys = libraryMonths_;
    if (serverChosen())
        keys = ServerMonths();
    fromBox->clear();
    toBox->clear();
    for (const int key : keys) {
        const QString month = qtText(YearMonth::fromKey(key).text());
        fromBox->addItem(month, key);
        toBox->addItem(month, key);
    }
    const int last = toBox->count() - 1;
    const int fromIndex = fromBox->findData(from);
    fromBox->setCurrentIndex(fromIndex >= 0   ? fromIndex
                             : serverChosen() ? std::max(0, last - (kServerRangeMonths - 1))
                                              : 0);
    const int toIndex = toBox->findData(to);
    toBox->setCurrentIndex(toIndex >= 0 ? toIndex : last);
}

// The list follows the library, and so do the ends of the range when the
// months on this computer are the source.
void MonthsWindow::listMonths() {
    monthList->clear();
    libraryMonths_.clear();
    for (const MonthListing& m : ListMonths(kLibraryDir)) {
        const QString month = qtText(m.month.text());
        auto* item =
            new QTreeWidgetItem(monthList, {month, QString::number(m.spots), qtText(m.days),
                                            qtText(m.bytes), qtText(m.sources)});
        for (int column : {1, 3})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        libraryMonths_.push_back(m.month.key());
    }
    fitListToMonths();
    fillRange();
}

// The list is as tall as its months, up to a year's; the seasonal picture
// below takes the rest.
void MonthsWindow::fitListToMonths() {
    constexpr int kMostRowsShown = 12;
    constexpr int kFewestRowsShown = 3;
    const int rows = std::clamp(monthList->topLevelItemCount(), kFewestRowsShown, kMostRowsShown);
    const int rowHeight = monthList->fontMetrics().height() + 4;
    monthList->setFixedHeight(monthList->header()->sizeHint().height() + rows * rowHeight +
                              2 * monthList->frameWidth());
}

// All archives of one choice are one call, as on the command line: a month
// two of them hold is the later one's, and the summary says which it
// replaced. Each archive is a unit of its own, so a failure keeps the
// archives before it and tells the user so.
void MonthsWindow::addArchives() {
    const QStringList paths = services_.chooseArchives(this);
    if (paths.isEmpty())
        return;
    repaint(); // painted whole before the progress field draws, as after any dialog
    std::vector<AddResult> results;
    try {
        const FileHandle lock = LockLibrary(kLibraryDir, true);
        MonthsOfCall monthsOfCall;
        for (const QString& path : paths) {
            const std::string name = QFile::encodeName(path).toStdString();
            try {
                FieldProgress progress(addProgress, stopRequested_);
                results.push_back(
                    AddToLibrary(name, name, kLibraryDir, monthsOfCall, reader_, progress));
            } catch (const CommandCancelled&) {
                throw;
            } catch (const AppError& failure) {
                throw AppError(AddFailureText(name, failure, results.size()));
            }
        }
    } catch (...) {
        // The inputs before the failed one are in the library: shown as such.
        if (!results.empty())
            status->setText(addSummary(results, paths));
        try {
            listMonths();
        } catch (const AppError&) {
            // The add's own failure is the one to tell.
        }
        throw;
    }
    status->setText(addSummary(results, paths));
    listMonths();
    services_.beep();
}

// The range's report is written as "spotlane.txt" and shown with its two
// maps in the report window; its seasonal picture shows here. Either source
// gives the same answer, drawn by the same code.
void MonthsWindow::scanRange() {
    if (fromBox->count() == 0 && !serverChosen())
        throw AppError("The library holds no month yet: add archives first");
    const YearMonth from = YearMonth::fromKey(fromBox->currentData().toInt());
    const YearMonth to = YearMonth::fromKey(toBox->currentData().toInt());
    if (to < from)
        throw AppError("The range starts with " + from.text() + ", after its end " + to.text());
    // A copy: the report describes what was evaluated, even if a field of
    // the main window is left while the scan processes events.
    const PathSettings settings = settings_;
    const EnabledWhile cancellable(cancelButton);
    RangeAnswer answer;
    if (serverChosen()) {
        answer = scanServer(from, to, settings);
    } else {
        FieldProgress progress(scanProgress, stopRequested_);
        answer = ScanLibrary(kLibraryDir, settings, from, to, progress);
    }
    const std::string report = WriteRangeReport(kLibraryDir, settings, answer);
    season_ = std::make_unique<SeasonMapPicture>(settings, answer);
    seasonPicture_ = season_->image();
    seasonMap->showPicture(
        seasonPicture_, [picture = season_.get()](QPoint point) { return picture->tipAt(point); });
    saveSeasonButton->setEnabled(true);
    copySeasonButton->setEnabled(true);
    status->setText(QStringLiteral("spotlane.txt holds the report of ") +
                    qtText(RangeText(from, to)) +
                    (answer.missing.empty()
                         ? QString()
                         : QStringLiteral(" (missing: ") +
                               qtText(MissingMonthsText(answer.missing)) + QLatin1Char(')')));
    services_.beep();
    const AnswerScope scope = RangeScope(answer);
    report_->showAnswer(ScanAnswer{settings, answer.totals(), answer.grid(), scope}, qtText(report),
                        this);
    if (showStations)
        showStations(answer.stations().stations(), settings, ScopeText(settings, scope));
}

// The range from the chosen server's table (ScanServerRange), the status
// naming each step and wait as a terminal's progress line does.
RangeAnswer MonthsWindow::scanServer(YearMonth from, YearMonth to, const PathSettings& settings) {
    const ScanSource source = chosenSource();
    RememberScanSource(source);
    scanProgress->setText(QStringLiteral("0 s"));
    RangeAnswer answer;
    try {
        answer = ScanServerRange(
            source, from, to, settings, stopRequested_, [this](int seconds, const QString& step) {
                scanProgress->setText(QString::number(seconds) + QStringLiteral(" s"));
                if (!step.isEmpty())
                    status->setText(step);
            });
    } catch (const CommandCancelled&) {
        throw;
    } catch (const AppError&) {
        status->clear(); // no step of a scan that failed
        throw;
    }
    // The rows read, as a scan of the library ends with its records read.
    scanProgress->setText(QString::number(answer.recordsRead() / 1000) + QLatin1Char('k'));
    return answer;
}

void MonthsWindow::saveSeasonPicture() {
    if (season_)
        SavePictureAs(services_, this,
                      [this](const std::string& path) { SavePicture(*season_, path); });
}

void MonthsWindow::copySeasonPicture() {
    QGuiApplication::clipboard()->setImage(seasonPicture_);
}

void MonthsWindow::runCommand(const std::function<void()>& command) {
    if (commandRunning_)
        return;
    CommandRun run(commandRunning_);
    stopRequested_ = false;
    bool cancelled = false;
    const std::optional<std::string> failure = CommandFailure([&] {
        try {
            command();
        } catch (const CommandCancelled&) {
            cancelled = true;
            throw;
        }
    });
    // Cancel, with the window still open; a closed one needs no word.
    if (cancelled && isVisible())
        status->setText(QStringLiteral("The scan was cancelled; spotlane.txt is as it was"));
    if (failure && !stopRequested_)
        services_.showError(this, qtText(*failure));
}

void MonthsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MonthsWindow::closeEvent(QCloseEvent* event) {
    stopRequested_ = true;
    QWidget::closeEvent(event);
}
