#pragma once

#include <string>
#include <string_view>

#include "core/errors.h"
#include "import/head_tap.h"

// The longest part of a refused input's first line that its message shows,
// in bytes; a longer line is cut there and ends in "...".
inline constexpr std::size_t kShownFirstLineMax = 40;

// Whether `line`, an input's first line (without its line feed), has the
// shape of a WSPR spot archive's line: at least 13 fields that a comma ends,
// field 2 a time stamp in plain seconds (digits, perhaps with a decimal
// point and more digits), and fields 5, 9 and 13 (S/N, power, band) whole
// numbers as the import reads them (TextToInt). Carriage returns do not count.
bool HasArchiveShape(std::string_view line);

// Whether data that starts with `head` is one RefuseUnlessArchive lets pass:
// empty, or its first line (within the first HeadTap::kHeadSize bytes) has
// the archive's shape.
bool StartsLikeAnArchive(std::string_view head);

// Refuses an input that is no spot archive before anything is written from
// it: a web page saved under an archive's name, a text file, a header line of
// column names. Reads the data's first bytes ahead (HeadTap::readHead) and
// judges its first line, or the head where the line is longer (an archive's
// line is a fortieth of it); empty data passes, as an empty import. A refusal
// reads the rest of the data first (verifyRest), so that damaged compressed
// data is reported as such, not by the garbled line it gave. Fails with
// "<name> is not a WSPR spot archive: its first line is '<line>'", or, for
// column names, "...: its first line is a header of column names ('<line>');
// remove it"; <name> is the file's name without its folder ("standard input"
// for the path "-"), <line> at most kShownFirstLineMax bytes of the line.
void RefuseUnlessArchive(HeadTap& data, const std::string& csvPath);

// Whether `failure` is RefuseUnlessArchive's, whose message names the input
// itself.
bool IsNotAnArchive(const AppError& failure);
