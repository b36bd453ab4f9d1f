#include "core/thread_priority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kLowestPriority = 19;

id_t thisThread() {
    return static_cast<id_t>(gettid());
}

} // namespace

void GiveWayToOtherThreads() {
    setpriority(PRIO_PROCESS, thisThread(), kLowestPriority);
}

int ThreadNiceValue() {
    errno = 0; // -1 is a nice value as well as the failure's
    const int nice = getpriority(PRIO_PROCESS, thisThread());
    return errno == 0 ? nice : 0;
}
