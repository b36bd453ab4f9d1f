#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/progress.h"

// The progress of a job on another thread: its latest text is kept for the
// window's thread to show, and processEvents ends the job with
// CommandCancelled once `cancel` is set.
class CrossThreadProgress : public ProgressSink {
public:
    explicit CrossThreadProgress(const std::atomic<bool>& cancel) : cancel_(cancel) {}

    void showProgress(std::string_view text) override;
    void processEvents() override;
    std::string latest() const;

private:
    const std::atomic<bool>& cancel_;
    mutable std::mutex mutex_;
    std::string latest_;
};

// Runs `job` (requests to a server, which wait on the network, not on the
// processor) on a thread of its own while this thread goes on handling the
// window's events, so that the window repaints and its Cancel is heard
// however long the server takes. Returns once the job has returned, and
// rethrows what it threw. `show` is called a few times a second with the
// whole seconds since the start and the job's latest progress text. Once
// `stopRequested` is set by an event handled meanwhile, `cancel` is set for
// the job to watch (its progress's processEvents throws CommandCancelled
// then); the wait goes on until the job has ended.
void RunBesideEvents(const std::function<void(ProgressSink& progress)>& job,
                     const bool& stopRequested, std::atomic<bool>& cancel,
                     const std::function<void(int seconds, const std::string& step)>& show);
