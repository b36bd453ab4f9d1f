#include "cli/terminal_progress.h"

#include <cstdio>
#include <unistd.h>

TerminalProgress::TerminalProgress(std::string label, std::function<double()> done)
    : label_(std::move(label)), done_(std::move(done)), enabled_(isatty(STDERR_FILENO) == 1) {}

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

void TerminalProgress::showStep(std::string_view text) {
    if (!enabled_)
        return;
    pace_.update(text);
    draw();
}

// \r and erase-to-end keep the line in place as the text changes length.
void TerminalProgress::draw() {
    std::fprintf(stderr, "\r%s %s", label_.c_str(), pace_.take().c_str());
    const double done = done_ ? done_() : -1;
    if (done > 0 && done <= 1) {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start_;
        const auto left = static_cast<long>(spent.count() * (1 - done) / done + 0.5);
        std::fprintf(stderr, "  %3d%%, %ld:%02ld left", static_cast<int>(done * 100), left / 60,
                     left % 60);
    }
    std::fputs("\033[K", stderr);
    std::fflush(stderr);
    drawn_ = true;
}
