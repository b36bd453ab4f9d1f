#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "import/big_readln.h"
#include "import/spot_file.h"
#include "main/progress.h"

// Reads a number and never fails: a text of another form gives the digits read
// before the first misfit as a whole number, an empty text 0.
double TextToRealLoose(std::string_view text);

// The import command in folder `dir`: opens the CSV (the path "-" reads
// standard input), creates "spotlane.dat" there and appends one record per
// line, building each in `recordBuffer`. Both files are closed on every path;
// the records of all lines before a failure are in the file.
void RunImport(const std::string& csvPath, const std::filesystem::path& dir,
               SpotRecord& recordBuffer, BigReadln& reader, ProgressSink& progress);
