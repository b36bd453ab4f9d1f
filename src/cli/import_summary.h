#pragma once

#include <string>

#include "import/csv_import.h"

// The line spotlane-cli prints after an import that succeeded: the spots,
// the month and days they cover, and the time taken, as in
// "300000 spots of 2020-03, days 1 to 31, imported in 2.4 s". The month and
// first day are those of the first line's time stamp (Unix seconds, as the
// archive has them; the archive is in time order), the last day that of the
// last record; without a time stamp that reads as one, only the last day is
// named.
std::string ImportSummaryText(const ImportSummary& summary, double seconds);
