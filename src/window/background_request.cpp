#include "window/background_request.h"

#include <exception>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

void RunBesideEvents(const std::function<void()>& job, const bool& stopRequested,
                     std::atomic<bool>& cancel, const std::function<void(int seconds)>& tick) {
    QElapsedTimer started;
    started.start();
    QTimer seconds;
    QObject::connect(&seconds, &QTimer::timeout,
                     [&] { tick(static_cast<int>(started.elapsed() / 1000)); });
    seconds.start(1000);

    // Lives on this thread: the job's end posts an event to it, which wakes
    // the wait below. It outlives the thread, which is joined first.
    QObject waker;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            job();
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
