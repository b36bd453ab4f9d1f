#pragma once

#include <atomic>
#include <functional>

// Runs `job` (a request to a server, which waits on the network, not on the
// processor) on a thread of its own while this thread goes on handling the
// window's events, so that the window repaints and its Cancel is heard
// however long the server takes. Returns once the job has returned, and
// rethrows what it threw. `tick` is called about once a second with the
// whole seconds since the start. Once `stopRequested` is set by an event
// handled meanwhile, `cancel` is set for the job to watch; the wait goes on
// until the job has ended.
void RunBesideEvents(const std::function<void()>& job, const bool& stopRequested,
                     std::atomic<bool>& cancel, const std::function<void(int seconds)>& tick);
