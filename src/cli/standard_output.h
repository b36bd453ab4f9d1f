#pragma once

#include <string_view>

// Puts /dev/null on each of the descriptors 0, 1 and 2 that the program was
// started without, so that no file it opens lands there (a record file on
// descriptor 1 would take the report). Each is opened the other way round
// (standard input for writing, the outputs for reading): using one still
// fails with "I/O error 9" (EBADF), as a closed descriptor does, while a
// command that never writes to it succeeds. Called first thing.
void FillClosedStandardDescriptors();

// Standard output without a buffer of its own, so that a failure is seen at
// the write that meets it: "Disk full" for a full disk (ENOSPC), the file
// message for its errno otherwise (a closed descriptor, a device error).
void WriteStandardOutput(std::string_view text);

// Closes standard output, reporting a failure that shows only then (a file
// system that writes back on close). Called once, after the last write and
// before the exit status is chosen.
void CloseStandardOutput();
