#pragma once

#include <string>

#include "main/progress.h"

// Draws the command's progress text on one line of standard error, but only
// when standard error is a terminal; otherwise it stays silent.
class TerminalProgress : public ProgressSink {
public:
    explicit TerminalProgress(std::string label);
    ~TerminalProgress() override; // ends the progress line, if one was drawn

    void showProgress(std::string_view text) override;
    void processEvents() override {}

private:
    std::string label_;
    bool enabled_;
    bool drawn_ = false;
};
