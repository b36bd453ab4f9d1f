#include "cli/terminal_progress.h"

#include <cstdio>
#include <unistd.h>

TerminalProgress::TerminalProgress(std::string label)
    : label_(std::move(label)), enabled_(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    if (pace_.undrawn())
        draw();
    if (drawn_)
        std::fputs("\n", stderr);
}

void TerminalProgress::showProgress(std::string_view text) {
    if (!enabled_)
        return;
    pace_.update(text);
    if (pace_.due())
        draw();
}

// \r and erase-to-end keep the line in place as the text changes length.
void TerminalProgress::draw() {
    std::fprintf(stderr, "\r%s %s\033[K", label_.c_str(), pace_.take().c_str());
    std::fflush(stderr);
    drawn_ = true;
}
