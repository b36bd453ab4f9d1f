#pragma once

#include <string>
#include <string_view>

// How a long command (import, scan) reports to its front end. The command
// calls showProgress after every 1000th record and processEvents after every
// 100,000th; everything else about display belongs to the front end.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The ready text for the command's progress field, e.g. "25k  3".
    virtual void showProgress(std::string_view text) = 0;
    // A chance for the front end to handle pending user input.
    virtual void processEvents() = 0;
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
