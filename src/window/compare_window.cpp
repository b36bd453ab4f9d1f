/*
 * Compares a finished scan, side A, with a second scan, side B, whose settings the user edits in a
 * form. compareWith() stores A and fills the form; compare() has scanB() turn the form into
 * settings and an answer, then builds the maps and the report from both sides. Scans run inside
 * compare() while events are still handled, so clicks, keys and a close can arrive in the middle
 * of one. Two flags deal with that: running_ turns away a second comparison, and stopRequested_,
 * set by closing, is what the scans watch. Results are replaced only after B's scan has succeeded.
 */
#include "window/compare_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/convert.h"
#include "core/errors.h"
#include "path/comparison_export.h"
#include "path/library_scan.h"
#include "path/scan.h"
#include "picture/drawing.h"
#include "picture/picture_file.h"
#include "records/month_library.h"
#include "records/month_note.h"
#include "window/command_run.h"
#include "window/field_progress.h"
#include "window/picture_view.h"
#include "window/screen_placement.h"
#include "window/server_range.h"

namespace {

// The record file and the library are the working folder's, as the main
// window's and the library window's are.
constexpr const char* kWorkingFolder = ".";
// These are positions in sourceBox, so they have to follow the order in which createControls()
// adds its items.
constexpr int kSourceRecordFile = 0;
constexpr int kSourceLibrary = 1;
constexpr int kSourceServer = 2;

// The fields hold single bytes as typed, as the main window's do.
std::string typed(const QLineEdit* field) {
    return field->text().toLatin1().toStdString();
}

// The object name is set apart from the member's name, so the widget can be looked up by it; the
// parent given here owns the field.
QLineEdit* field(QWidget* parent, const char* name, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(width);
    return edit;
}

} // namespace

CompareWindow::CompareWindow(WindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(std::move(services)) {
    setWindowTitle(QStringLiteral("spotlane comparison"));
    setAttribute(Qt::WA_QuitOnClose, false);
    createControls();
}

CompareWindow::~CompareWindow() = default;

// The form in the order of the main window's fields, so that Tab walks it
// as it walks those; then Compare, Save picture..., Close.
void CompareWindow::createControls() {
    // No signal is connected yet, so adding the items does not run showSource(), which needs
    // fromBox and toBox to exist.
    sourceBox = new QComboBox(this);
    sourceBox->setObjectName(QStringLiteral("bSource"));
    sourceBox->addItem(QStringLiteral("spotlane.dat"));
    sourceBox->addItem(QStringLiteral("Months on this computer"));
    sourceBox->addItem(QStringLiteral("A ClickHouse server"));
    fromBox = new QComboBox(this);
    fromBox->setObjectName(QStringLiteral("bFrom"));
    toBox = new QComboBox(this);
    toBox->setObjectName(QStringLiteral("bTo"));
    loc1 = field(this, "bLoc1", 70);
    loc2 = field(this, "bLoc2", 70);
    km1 = field(this, "bKm1", 60);
    km2 = field(this, "bKm2", 60);
    power = field(this, "bPower", 60);
    thresh = field(this, "bThresh", 60);
    daylo = field(this, "bDaylo", 40);
    dayhi = field(this, "bDayhi", 40);
    // Output only: scans write their progress here. Without focus it is skipped by Tab and by
    // clicks, and it is left out of the tab order below.
    progress = field(this, "bProgress", 70);
    progress->setReadOnly(true);
    progress->setFocusPolicy(Qt::NoFocus);

    // Labels made without a parent get one when the finished layout is installed in the window,
    // which then owns them. The stretch takes the spare width, so the fields stay together at the
    // left.
    const auto row = [this](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        for (QWidget* w : widgets)
            line->addWidget(w);
        line->addStretch();
        return line;
    };
    sideA = new QLabel(this);
    sideA->setObjectName(QStringLiteral("sideA"));
    sideA->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("A:"), sideA);
    form->addRow(QStringLiteral("B from:"), row({sourceBox, fromBox, new QLabel("to"), toBox}));
    form->addRow(QStringLiteral("Station 1:"),
                 row({loc1, new QLabel(QStringLiteral("within")), km1, new QLabel("km")}));
    form->addRow(QStringLiteral("Station 2:"),
                 row({loc2, new QLabel(QStringLiteral("within")), km2, new QLabel("km")}));
    form->addRow(QStringLiteral("Power, W:"),
                 row({power, new QLabel(QStringLiteral("S/N threshold, dB:")), thresh}));
    form->addRow(QStringLiteral("Days:"),
                 row({daylo, new QLabel(QStringLiteral("to")), dayhi, progress}));

    compareButton = new QPushButton(QStringLiteral("Compare"), this);
    compareButton->setObjectName(QStringLiteral("compare"));
    // Outside a dialog a push button does not take Return by default. With this set, Return on a
    // focused Close button presses it instead of passing on to keyPressEvent(), which would start
    // a comparison.
    compareButton->setAutoDefault(true);
    savePictureButton = new QPushButton(QStringLiteral("Save picture..."), this);
    savePictureButton->setObjectName(QStringLiteral("saveComparison"));
    savePictureButton->setAutoDefault(true);
    // Enabled by the first comparison that succeeds and left so, since from then on there is a
    // picture to save.
    savePictureButton->setEnabled(false);
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeComparison"));
    closeButton->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("comparisonStatus"));
    buttons->addWidget(status, 1);
    for (QPushButton* b : {compareButton, savePictureButton, closeButton})
        buttons->addWidget(b);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(2, 2, 2, 2);
    maps = new PictureView(content);
    maps->setObjectName(QStringLiteral("comparisonMaps"));
    maps->setFixedSize(ComparePicture::sizeFor(DefaultPictureBands()));
    reportText = new QPlainTextEdit(content);
    reportText->setObjectName(QStringLiteral("comparisonText"));
    reportText->setReadOnly(true);
    reportText->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Liberation Mono"));
    // The hint makes Qt fall back to another typewriter face where the named font is not
    // installed.
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPixelSize(11);
    reportText->setFont(fixed);
    reportText->setMinimumHeight(200);
    contentLayout->addWidget(maps);
    contentLayout->addWidget(reportText);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(content);
    // The content grows with the window: the report takes the extra room, while the maps keep
    // their fixed size and are scrolled when they do not fit.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(scroll, 1);

    QWidget* order[] = {sourceBox,
                        fromBox,
                        toBox,
                        loc1,
                        km1,
                        loc2,
                        km2,
                        power,
                        thresh,
                        daylo,
                        dayhi,
                        compareButton,
                        savePictureButton,
                        closeButton};
    // Each call links one neighbouring pair, so the whole chain follows the array; a new field has
    // to be put in at its place there.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // This signal comes for changes made by code as well as by the user, which is why fillForm()
    // blocks it while it sets the source.
    connect(sourceBox, &QComboBox::currentIndexChanged, this, &CompareWindow::showSource);
    connect(compareButton, &QPushButton::clicked, this, &CompareWindow::compare);
    connect(savePictureButton, &QPushButton::clicked, this, &CompareWindow::savePicture);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    resize(ComparePicture::sizeFor(DefaultPictureBands()).width() + 60, 900);
}

void CompareWindow::compareWith(const ScanAnswer& a, const QWidget* asker) {
    a_ = a;
    fillForm();
    // Only the corner of the placement is used; the window keeps the size it has.
    const QRect frame = PlaceBeside(asker->frameGeometry(), size(), QSize(400, 400),
                                    asker->screen()->availableGeometry());
    move(frame.topLeft());
    show();
    raise();
    activateWindow();
    loc1->setFocus();
}

// B starts as A: what the user changes is what differs.
void CompareWindow::fillForm() {
    const PathSettings& s = a_.settings;
    // scanB() reads the numbers back with the same user separator, so an untouched field is read
    // by the convention it was written in.
    const char sep = UserDecimalSeparator();
    sideA->setText(Latin1Text(PathText(s) + "; " + ScopeText(s, a_.scope)));
    loc1->setText(Latin1Text(s.stn1ML));
    loc2->setText(Latin1Text(s.stn2ML));
    km1->setText(Latin1Text(RealToText(s.km1, sep)));
    km2->setText(Latin1Text(RealToText(s.km2, sep)));
    power->setText(Latin1Text(RealToText(s.power, sep)));
    thresh->setText(QString::number(s.thresh));
    daylo->setText(QString::number(s.daylo));
    dayhi->setText(QString::number(s.dayhi));
    // Fetched anew each time the form is filled, so a server chosen since the last comparison is
    // picked up. The server entry here always means ClickHouse, whatever kind of source was
    // remembered.
    server_ = RememberedScanSource();
    server_.clickHouse = true;
    sourceBox->setItemText(
        kSourceServer,
        QStringLiteral("ClickHouse %1, %2").arg(UrlWithoutPassword(server_.url), server_.table));
    // Any kind other than library or server counts as the record file.
    const int source = a_.scope.kind == AnswerScope::Kind::Library  ? kSourceLibrary
                       : a_.scope.kind == AnswerScope::Kind::Server ? kSourceServer
                                                                    : kSourceRecordFile;
    // The range shown is A's where A has one.
    fromBox->clear();
    toBox->clear();
    // These single entries have no text and only carry A's months: the first item added to an
    // empty box becomes current, and fillMonths(), reached through showSource(), reads its data
    // before refilling the lists. Without them the boxes are empty and the full range is chosen.
    if (a_.scope.from && source != kSourceRecordFile) {
        fromBox->addItem(QString(), a_.scope.from->key());
        toBox->addItem(QString(), a_.scope.to->key());
    }
    // showSource() must run exactly once here. The signal would come only if the index really
    // changed, so it is blocked and the call made directly.
    sourceBox->blockSignals(true);
    sourceBox->setCurrentIndex(source);
    sourceBox->blockSignals(false);
    showSource();
}

// The months the source offers: the library's, or the whole archive's for
// a server; the range chosen before stays where the source has its months.
void CompareWindow::showSource() {
    const int source = sourceBox->currentIndex();
    // For the record file the boxes are disabled but still filled, with the library's months, so
    // that a range can survive a passing visit to that source.
    fromBox->setEnabled(source != kSourceRecordFile);
    toBox->setEnabled(source != kSourceRecordFile);
    std::vector<int> keys;
    if (source == kSourceServer) {
        keys = ServerMonths();
    } else {
        try {
            for (const MonthListing& m : ListMonths(kWorkingFolder))
                keys.push_back(m.month.key());
        } catch (const AppError&) {
            // A damaged library offers no months; a scan of it says why.
        }
    }
    fillMonths(keys);
}

void CompareWindow::fillMonths(const std::vector<int>& keys) {
    // Read before clear(), which discards the items together with their data.
    const QVariant from = fromBox->currentData();
    const QVariant to = toBox->currentData();
    fromBox->clear();
    toBox->clear();
    for (const int key : keys) {
        const QString month = Latin1Text(YearMonth::fromKey(key).text());
        fromBox->addItem(month, key);
        toBox->addItem(month, key);
    }
    const int fromIndex = fromBox->findData(from);
    const int toIndex = toBox->findData(to);
    // Each end is looked up on its own. With March to May chosen and a source offering April to
    // June, March is not found and becomes the first month, April, while May stays. In an empty
    // list the last index is -1, which selects nothing.
    fromBox->setCurrentIndex(fromIndex >= 0 ? fromIndex : 0);
    toBox->setCurrentIndex(toIndex >= 0 ? toIndex : toBox->count() - 1);
}

// B's settings are A's with each field's text committed by its rule, in the
// main window's order; its answer comes from the source chosen, a server's
// requests beside the window's events (a close stops them).
ComparedSide CompareWindow::scanB() {
    ComparedSide b;
    const char sep = UserDecimalSeparator();
    // A copy, so committing the fields leaves A's settings as they were; whatever the form has no
    // field for stays equal to A's.
    b.settings = a_.settings;
    CommitLocator(b.settings, Station::One, typed(loc1), sep);
    CommitLocator(b.settings, Station::Two, typed(loc2), sep);
    CommitRadius(b.settings, Station::One, typed(km1), sep);
    CommitRadius(b.settings, Station::Two, typed(km2), sep);
    CommitPower(b.settings, typed(power), sep);
    CommitThreshold(b.settings, typed(thresh));
    CommitDayLo(b.settings, typed(daylo));
    CommitDayHi(b.settings, typed(dayhi));
    // Removes the last step shown by an earlier server scan.
    status->clear();
    if (sourceBox->currentIndex() == kSourceRecordFile) {
        FieldProgress shown(progress, stopRequested_);
        b.totals = ScanRecordFile(kWorkingFolder, b.settings, b.grid, record_, shown);
        b.scope = RecordFileScope(ReadMonthNote(kWorkingFolder));
        return b;
    }
    // Checked before the keys are read: an empty box has no current data, and toInt() would turn
    // that into 0.
    if (fromBox->count() == 0)
        throw AppError("The library holds no month yet: add archives first");
    const YearMonth from = YearMonth::fromKey(fromBox->currentData().toInt());
    const YearMonth to = YearMonth::fromKey(toBox->currentData().toInt());
    // Equal ends are accepted and mean a single month.
    if (to < from)
        throw AppError("The range starts with " + from.text() + ", after its end " + to.text());
    RangeAnswer range;
    if (sourceBox->currentIndex() == kSourceServer) {
        range =
            ScanServerRange(server_, from, to, b.settings, stopRequested_,
                            [this](int seconds, const QString& step) {
                                progress->setText(QString::number(seconds) + QStringLiteral(" s"));
                                // An empty step leaves the previous one standing while the seconds
                                // go on counting.
                                if (!step.isEmpty())
                                    status->setText(step);
                            });
    } else {
        FieldProgress shown(progress, stopRequested_);
        range = ScanLibrary(kWorkingFolder, b.settings, from, to, shown);
    }
    b.totals = range.totals();
    b.grid = range.grid();
    b.scope = RangeScope(range);
    b.missing = range.missing;
    return b;
}

void CompareWindow::compare() {
    // A click or Return handled during a scan ends here. The guard below clears the flag however
    // the command ends, by an exception too.
    if (running_)
        return;
    const CommandRun run(running_);
    // Closing sets this flag even when no scan is running, so it has to be cleared here or the
    // next scan would start out already stopped.
    stopRequested_ = false;
    const std::optional<std::string> failure = CommandFailure([this] {
        Comparison c;
        c.a = {a_.settings, a_.totals, a_.grid, a_.scope, {}};
        c.b = scanB();
        // Reached only when scanB() has returned, so a failed scan leaves the earlier maps, report
        // and picture in place. The tip callback below holds a bare pointer to this object:
        // whenever comparison_ is replaced, the view must be given a new callback at once.
        comparison_ = std::make_unique<ComparePicture>(c);
        picture_ = comparison_->image();
        maps->showPicture(picture_, [picture = comparison_.get()](QPoint point) {
            return picture->tipAt(point);
        });
        QString text = Latin1Text(ComparisonReport(c));
        // A final line break would show as an empty last line in the text box.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        reportText->setPlainText(text);
        savePictureButton->setEnabled(true);
        services_.beep();
    });
    // After a close nothing is reported, not even a real failure that came up while the scan was
    // stopping.
    if (failure && !stopRequested_)
        services_.showError(this, Latin1Text(*failure));
}

void CompareWindow::savePicture() {
    // Saves the comparison last drawn, whatever has been typed into the form since.
    if (comparison_)
        SavePictureAs(services_, this,
                      [this](const std::string& path) { SavePicture(*comparison_, path); });
}

// Escape closes, as in the other windows; Return in a field of the form
// compares, as a form's default button would (a focused button takes its
// own Return).
void CompareWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        compare();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CompareWindow::closeEvent(QCloseEvent* event) {
    // This only raises the flag and does not wait: compare() is still on the stack below when the
    // close arrives during a scan, and it ends once the scan notices.
    stopRequested_ = true;
    QWidget::closeEvent(event);
}
