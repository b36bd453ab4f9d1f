#pragma once

// Lowers the calling thread's priority as far as it goes (nice 19), so that
// it runs on what the other threads leave of the cores. Linux keeps a nice
// value per thread, so the rest of the process is unaffected. A thread
// without privileges cannot raise it again: only for threads that end with
// their job. Failing leaves the priority as it was.
void GiveWayToOtherThreads();

// Runs the calling thread only on time no other thread of the machine wants
// (Linux's SCHED_IDLE): for work that merely saves another thread some of
// its own, at more cost. Like the above, for threads that end with their
// job; failing leaves the thread as it was.
void RunOnIdleTimeOnly();

// The number of cores this process may run on, which a container or
// taskset may make fewer than the machine's.
unsigned UsableCores();

// The calling thread's nice value (0 unless changed; 19 is the lowest
// priority).
int ThreadNiceValue();
