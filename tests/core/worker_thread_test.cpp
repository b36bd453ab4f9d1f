#include <gtest/gtest.h>

#include <atomic>

#include "core/worker_thread.h"
#include "support/error_message.h"

TEST(WorkerThreadTest, RunsJobsInTurnAndReportsTheirFailures) {
    WorkerThread worker;
    std::atomic<int> sum = 0;
    for (int i = 1; i <= 100; ++i) {
        worker.start([&sum, i] { sum += i; });
        worker.wait();
    }
    EXPECT_EQ(sum, 5050);
    worker.start([] { throw AppError("Disk full"); });
    EXPECT_EQ(MessageOf([&] { worker.wait(); }), "Disk full");
    worker.start([&sum] { sum = 0; }); // still usable after a failure
    worker.wait();
    EXPECT_EQ(sum, 0);
}

TEST(WorkerThreadTest, EndsWhileIdleOrBusy) {
    { WorkerThread unused; }
    std::atomic<bool> ran = false;
    {
        WorkerThread busy;
        busy.start([&ran] { ran = true; });
    } // the destructor waits for the job
    EXPECT_TRUE(ran);
}
