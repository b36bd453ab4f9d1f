#include "window/background_request.h"

#include <exception>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

void CrossThreadProgress::showProgress(std::string_view text) {
    const std::lock_guard lock(mutex_);
    latest_.assign(text);
}

void CrossThreadProgress::processEvents() {
    if (cancel_)
        throw CommandCancelled();
}

std::string CrossThreadProgress::latest() const {
    const std::lock_guard lock(mutex_);
    return latest_;
}

void RunBesideEvents(const std::function<void(ProgressSink& progress)>& job,
                     const bool& stopRequested, std::atomic<bool>& cancel,
                     const std::function<void(int seconds, const std::string& step)>& show) {
    CrossThreadProgress progress(cancel);
    QElapsedTimer started;
    started.start();
    // A wait's countdown changes every second; four looks a second keep it
    // current without costing the window anything.
    constexpr int kShowMs = 250;
    QTimer showing;
    QObject::connect(&showing, &QTimer::timeout,
                     [&] { show(static_cast<int>(started.elapsed() / 1000), progress.latest()); });
    showing.start(kShowMs);

    // Lives on this thread: the job's end posts an event to it, which wakes
    // the wait below. It outlives the thread, which is joined first.
    QObject waker;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            job(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(
            &waker, [] {}, Qt::QueuedConnection);
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (stopRequested)
            cancel = true;
    }
    thread.join();
    if (failure)
        std::rethrow_exception(failure);
}
