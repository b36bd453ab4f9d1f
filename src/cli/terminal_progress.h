#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/progress.h"

// Draws the command's progress text on one line of standard error, but only
// when standard error is a terminal; otherwise it stays silent. The line is
// redrawn at the progress pace (a terminal write for every 1000th record
// would slow the command down), and once more with the last text at the end.
// Where `done` tells how much of the work is done (0 to 1; negative when
// unknown), the line also shows the percentage and the time left.
class TerminalProgress : public ProgressSink {
public:
    explicit TerminalProgress(std::string label, std::function<double()> done = {});
    ~TerminalProgress() override; // draws the last text and ends the line

    void showProgress(std::string_view text) override;
    void showStep(std::string_view text) override;
    void processEvents() override {}

private:
    void draw();

    std::string label_;
    std::function<double()> done_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool enabled_;
    bool drawn_ = false;
    ProgressPace pace_;
};
