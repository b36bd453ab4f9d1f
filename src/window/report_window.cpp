#include "window/report_window.h"

#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/errors.h"
#include "path/open_hours.h"
#include "picture/picture_file.h"
#include "window/compare_window.h"
#include "window/picture_view.h"
#include "window/screen_fit.h"
#include "window/screen_placement.h"

namespace {

constexpr int kReportColumns = 102; // a grid line of the report
constexpr int kReportLines = 37;
constexpr int kTextPixels = 11;
// Beside the library window the report may narrow this far, its maps and
// text scrolling, before it covers the library window.
constexpr QSize kLeastBesideLibrary(320, 320);

bool evenWidths(const QFont& font) {
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('i')) ==
           metrics.horizontalAdvance(QLatin1Char('M'));
}

// The desktop's fixed-width face where it names one; Liberation Mono (a
// dependency) where it does not (the offscreen platform, a bare X server).
QFont reportFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kTextPixels);
    if (evenWidths(font))
        return font;
    font = QFont(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(kTextPixels);
    return font;
}

// A read-only view of the report that shows all its columns and lines
// without wrapping or scrolling of its own; the window scrolls as a whole.
QPlainTextEdit* reportView(QWidget* parent) {
    auto* view = new QPlainTextEdit(parent);
    view->setObjectName(QStringLiteral("reportText"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(reportFont());
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(view->font());
    const int chrome = 2 * (view->frameWidth() + int(view->document()->documentMargin())) + 2;
    view->setFixedSize(metrics.horizontalAdvance(QString(kReportColumns, QLatin1Char('0'))) +
                           chrome,
                       metrics.lineSpacing() * (kReportLines + 1) + chrome);
    return view;
}

} // namespace

// A window of its own that belongs to the main window: it never keeps the
// program running once the main window is closed.
ReportWindow::ReportWindow(WindowServices services, QWidget* mainForm)
    : QWidget(mainForm, Qt::Window), services_(std::move(services)) {
    setWindowTitle(QStringLiteral("spotlane report"));
    setAttribute(Qt::WA_QuitOnClose, false);
    // Placed beside the main window before it is framed; moved onto the
    // screen again should the window manager's frame turn out larger.
    KeepOnScreen(this);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    // Tight margins: on a 1280-pixel screen the window has about 700 pixels
    // beside the main window, and the report's 102 columns need most of them.
    contentLayout->setContentsMargins(2, 6, 2, 6);
    openHours_ = new QLabel(content);
    openHours_->setObjectName(QStringLiteral("openHours"));
    openHours_->setWordWrap(true);
    openHours_->setFixedWidth(HeatMapPicture::sizeFor(DefaultPictureBands()).width());
    heatMaps_ = new PictureView(content);
    heatMaps_->setObjectName(QStringLiteral("heatMaps"));
    heatMaps_->setFixedSize(HeatMapPicture::sizeFor(DefaultPictureBands()));
    reportText_ = reportView(content);
    contentLayout->addWidget(openHours_);
    contentLayout->addWidget(heatMaps_);
    contentLayout->addWidget(reportText_);
    contentLayout->addStretch();

    scroll_ = new QScrollArea(this);
    scroll_->setWidget(content);
    scroll_->setFrameShape(QFrame::NoFrame);

    compareButton_ = new QPushButton(QStringLiteral("Compare..."), this);
    compareButton_->setObjectName(QStringLiteral("compareWith"));
    compareButton_->setAutoDefault(true);
    saveButton_ = new QPushButton(QStringLiteral("Save picture..."), this);
    copyButton_ = new QPushButton(QStringLiteral("Copy"), this);
    saveButton_->setObjectName(QStringLiteral("savePicture"));
    // Return presses the focused button, as in a dialog.
    saveButton_->setAutoDefault(true);
    copyButton_->setAutoDefault(true);
    copyButton_->setObjectName(QStringLiteral("copyPicture"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(compareButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(copyButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(scroll_);
    layout->addLayout(buttons);
    buttons->setContentsMargins(8, 0, 8, 0);

    connect(compareButton_, &QPushButton::clicked, this, &ReportWindow::compareWithAnother);
    connect(saveButton_, &QPushButton::clicked, this, &ReportWindow::savePicture);
    connect(copyButton_, &QPushButton::clicked, this, &ReportWindow::copyPicture);
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::showAnswer(const ScanAnswer& answer, const QString& reportText,
                              const QWidget* asker) {
    shown_ = answer;
    openHours_->setText(QString::fromLatin1(OpenHoursText(answer.grid, answer.settings)));
    answer_ = std::make_unique<HeatMapPicture>(answer);
    picture_ = answer_->image();
    heatMaps_->showPicture(
        picture_, [picture = answer_.get()](QPoint point) { return picture->tipAt(point); });
    // The file's CR LF line ends, less the last: no empty line at the end.
    QString lines = reportText;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    reportText_->setPlainText(lines);
    placeBeside(asker);
    show();
    raise();
    activateWindow();
}

// Beside the window that asked. A range's report goes beside the library
// window: beside the main window it would cover the library window and its
// seasonal picture, the answer the user asked that window for. Where the
// screen has room, it keeps clear of the main window too; where no side of
// the library window holds it whole, it takes the side with the most room,
// however narrow (the maps scroll), rather than cover the library window.
void ReportWindow::placeBeside(const QWidget* asker) {
    const QScreen* screen = asker->screen();
    // Before the first showing the frame is not known yet: the asking
    // window's is the best guess.
    const QWidget* framed = isVisible() ? this : asker;
    const QSize frameExtra = framed->frameGeometry().size() - framed->size();
    const QSize around = QSize(scroll_->verticalScrollBar()->sizeHint().width(),
                               saveButton_->sizeHint().height() + 16) +
                         frameExtra;
    const QWidget* content = scroll_->widget();
    const QSize wanted = content->sizeHint() + around;
    // The heat maps whole, with the report's text scrolled to.
    const QSize least = QSize(content->sizeHint().width(), heatMaps_->height() + 12) + around;
    const QRect available = screen->availableGeometry();
    const QWidget* mainForm = parentWidget();
    QRect frame;
    if (asker != mainForm) {
        if (mainForm->isVisible()) {
            const QRect both = asker->frameGeometry() | mainForm->frameGeometry();
            frame = PlaceBeside(both, wanted, least, available);
            if (frame.intersects(both))
                frame = QRect();
        }
        if (frame.isNull())
            frame = PlaceBeside(asker->frameGeometry(), wanted, kLeastBesideLibrary, available);
    } else {
        frame = PlaceBeside(asker->frameGeometry(), wanted, least, available);
    }
    resize(frame.size() - frameExtra);
    move(frame.topLeft());
}

void ReportWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The comparison belongs to the main window, as this window does, so that
// it outlives a hidden report.
void ReportWindow::compareWithAnother() {
    if (!answer_)
        return;
    if (compare_ == nullptr)
        compare_ = new CompareWindow(services_, parentWidget());
    compare_->compareWith(shown_, this);
}

void ReportWindow::savePicture() {
    if (answer_)
        SavePictureAs(services_, this,
                      [this](const std::string& path) { SavePicture(*answer_, path); });
}

// Both the picture and the report's text: a mail or a chat takes the
// picture, a text editor or a terminal the text.
void ReportWindow::copyPicture() {
    auto* both = new QMimeData;
    both->setImageData(picture_);
    both->setText(reportText_->toPlainText() + QLatin1Char('\n'));
    QGuiApplication::clipboard()->setMimeData(both);
}
