#include "window/field_progress.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>

namespace {

// Milliseconds of one frame of the field's screen; 60 Hz where it tells none.
qint64 frameMilliseconds(const QWidget* w) {
    const QScreen* screen = w->screen();
    const qreal hz = screen != nullptr ? screen->refreshRate() : 0.0;
    return hz >= 1.0 ? static_cast<qint64>(std::ceil(1000.0 / hz)) : 16;
}

} // namespace

FieldProgress::FieldProgress(QLineEdit* field, const bool& stopRequested)
    : field_(field), stopRequested_(stopRequested), frameMs_(frameMilliseconds(field)),
      pace_(std::max(std::chrono::milliseconds(frameMs_), ProgressPace::kDefaultInterval)) {}

FieldProgress::~FieldProgress() {
    if (pace_.undrawn())
        paintNow();
}

void FieldProgress::showProgress(std::string_view text) {
    pace_.update(text);
    paintIfDue();
}

// At most once per display frame: the window answers as promptly as the
// screen can show it, and a fast command is not slowed by a repaint and an
// event round for every 100,000 records. The field's own repaint keeps to its
// slower pace here too.
void FieldProgress::processEvents() {
    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= frameMs_) {
        paintIfDue();
        QCoreApplication::processEvents();
        sinceEvents_.start();
    }
    if (stopRequested_)
        throw CommandCancelled();
}

void FieldProgress::paintIfDue() {
    if (pace_.due())
        paintNow();
}

void FieldProgress::paintNow() {
    const std::string& text = pace_.take();
    field_->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    field_->repaint();
}
