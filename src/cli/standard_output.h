#pragma once

#include <string_view>

// Standard output without a buffer of its own, so that a failure is seen at
// the write that meets it: "Disk full" for a full disk (ENOSPC), the file
// message for its errno otherwise (a closed descriptor, a device error).
void WriteStandardOutput(std::string_view text);

// Closes standard output, reporting a failure that shows only then (a file
// system that writes back on close). Called once, after the last write and
// before the exit status is chosen.
void CloseStandardOutput();
