#pragma once

// Lowers the calling thread's priority as far as it goes (nice 19), so that
// it runs on what the other threads leave of the cores. Linux keeps a nice
// value per thread, so the rest of the process is unaffected. A thread
// without privileges cannot raise it again: only for threads that end with
// their job. Failing leaves the priority as it was.
void GiveWayToOtherThreads();

// The calling thread's nice value (0 unless changed; 19 is the lowest
// priority).
int ThreadNiceValue();
