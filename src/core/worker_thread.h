#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A second thread that runs one job at a time for its owner: start() hands
// it a job, wait() returns when the job is done and rethrows what it threw.
// The thread starts with the first job and ends with the object. Where the
// system gives no thread, start() runs the job itself: slower, never wrong.
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void start(std::function<void()> job);
    // Whether jobs run on a thread of their own (starting it if need be), so
    // that a job may wait for its owner.
    bool inBackground();
    void wait();

private:
    void run();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    std::exception_ptr failure_;
    bool busy_ = false;
    bool quit_ = false;
    bool inline_ = false; // no thread could be started
};
