#pragma once

#include <string_view>

#include <QElapsedTimer>

#include "core/progress.h"

class QLineEdit;

// Shows a long command's progress in one field of the window. Every text is
// kept, but the field is painted at most 25 times a second (and never more
// than once per display frame), and once more when the command ends, so that
// painting never slows the record loop. Once `stopRequested` is set (by an
// event the window handled meanwhile), the next event round ends the command
// with CommandCancelled.
class FieldProgress : public ProgressSink {
public:
    FieldProgress(QLineEdit* field, const bool& stopRequested);
    ~FieldProgress() override; // shows the last text, also after a failure

    FieldProgress(const FieldProgress&) = delete;
    FieldProgress& operator=(const FieldProgress&) = delete;

    void showProgress(std::string_view text) override;
    // Shows the latest text, then lets the window handle pending input; at
    // most once per display frame. Throws CommandCancelled once a stop is
    // requested.
    void processEvents() override;

private:
    void paintIfDue();
    void paintNow();

    QLineEdit* field_;
    const bool& stopRequested_;
    qint64 frameMs_;
    ProgressPace pace_; // never faster than the display's frames
    QElapsedTimer sinceEvents_;
};
