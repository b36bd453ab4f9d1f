#include "cli/terminal_progress.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kDrawInterval{40};

} // namespace

TerminalProgress::TerminalProgress(std::string label)
    : label_(std::move(label)), enabled_(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    if (dirty_)
        draw();
    if (drawn_)
        std::fputs("\n", stderr);
}

void TerminalProgress::showProgress(std::string_view text) {
    if (!enabled_)
        return;
    pending_.assign(text);
    dirty_ = true;
    const auto now = std::chrono::steady_clock::now();
    if (!drawn_ || now - lastDraw_ >= kDrawInterval) {
        draw();
        lastDraw_ = now;
    }
}

// \r and erase-to-end keep the line in place as the text changes length.
void TerminalProgress::draw() {
    std::fprintf(stderr, "\r%s %s\033[K", label_.c_str(), pending_.c_str());
    std::fflush(stderr);
    drawn_ = true;
    dirty_ = false;
}
