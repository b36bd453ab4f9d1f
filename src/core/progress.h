#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/errors.h"

// How a long command (import, scan) reports to its front end. The command
// calls showProgress after every 1000th record and processEvents after every
// 100,000th; everything else about display belongs to the front end.
// processEvents comes after every this many thousands of records.
inline constexpr long long kThousandsPerEvents = 100;

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The ready text for the command's progress field, e.g. "25k  3".
    virtual void showProgress(std::string_view text) = 0;
    // The text of a step that may last a while (a request to a server): a
    // front end that draws at a pace draws it at once, since no later text
    // may come to draw it for the step's whole length.
    virtual void showStep(std::string_view text) { showProgress(text); }
    // A chance for the front end to handle pending user input. A front end
    // whose user has ended the program meanwhile throws CommandCancelled here.
    virtual void processEvents() = 0;
};

// Ends a running command at its event round, when the user has closed the
// program meanwhile. It leaves the command the way any failure does, so the
// command cleans up as it would for one (the record file keeps whole records
// only); the front end that threw it shows nothing.
class CommandCancelled : public AppError {
public:
    CommandCancelled() : AppError("Cancelled") {}
};

// A sink for callers that show nothing (tests, benchmarks).
class NullProgress : public ProgressSink {
public:
    void showProgress(std::string_view) override {}
    void processEvents() override {}
};

// The progress text after a whole thousand of records: "25k  3" is 25,000
// records, the last of them dated day 3.
std::string ProgressText(long long thousands, int day);

// The pace at which a front end draws progress texts: it keeps the latest
// text and says when it is due, at most once per interval (a counter that
// changes 25 times a second reads as smoothly as one that changes at every
// frame, and every drawing takes the record loop's time), and whether one is
// still undrawn at the end.
class ProgressPace {
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{40};

    explicit ProgressPace(std::chrono::milliseconds interval = kDefaultInterval)
        : interval_(interval) {}

    void update(std::string_view text) {
        latest_.assign(text);
        undrawn_ = true;
    }
    // An undrawn text, and the interval since the last drawing has passed.
    bool due() const { return undrawn_ && (!drawnOnce_ || Clock::now() - lastDrawn_ >= interval_); }
    bool undrawn() const { return undrawn_; }
    // The text to draw now; it counts as drawn.
    const std::string& take() {
        undrawn_ = false;
        drawnOnce_ = true;
        lastDrawn_ = Clock::now();
        return latest_;
    }

private:
    using Clock = std::chrono::steady_clock;

    std::chrono::milliseconds interval_;
    std::string latest_;
    bool undrawn_ = false;
    bool drawnOnce_ = false;
    Clock::time_point lastDrawn_{};
};
