#pragma once

#include <string>

#include "core/progress.h"

// Draws the command's progress text on one line of standard error, but only
// when standard error is a terminal; otherwise it stays silent. The line is
// redrawn at the progress pace (a terminal write for every 1000th record
// would slow the command down), and once more with the last text at the end.
class TerminalProgress : public ProgressSink {
public:
    explicit TerminalProgress(std::string label);
    ~TerminalProgress() override; // draws the last text and ends the line

    void showProgress(std::string_view text) override;
    void processEvents() override {}

private:
    void draw();

    std::string label_;
    bool enabled_;
    bool drawn_ = false;
    ProgressPace pace_;
};
