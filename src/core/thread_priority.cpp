/*
 * Sets or reads the scheduling of the calling thread and counts usable cores; no function reports
 * a failure, as the setters ignore the call's result and the getters fall back to a usable value.
 */
#include "core/thread_priority.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kLowestPriority = 19;

id_t thisThread() {
    // Linux accepts a thread id under PRIO_PROCESS, which confines the call to one thread.
    return static_cast<id_t>(gettid());
}

} // namespace

void GiveWayToOtherThreads() {
    setpriority(PRIO_PROCESS, thisThread(), kLowestPriority);
}

void RunOnIdleTimeOnly() {
    const sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
}

unsigned UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the count is unknown, so 1 is the floor.
    return std::max(1u, std::thread::hardware_concurrency());
}

int ThreadNiceValue() {
    errno = 0; // -1 is a nice value as well as the failure's
    const int nice = getpriority(PRIO_PROCESS, thisThread());
    return errno == 0 ? nice : 0;
}
