#pragma once

#include <cstdint>
#include <string>

#include "core/settings.h"
#include "path/matcher.h"

// "When was the path open", in one or two sentences drawn from the grid:
// "Best: 20 m 13-17 UTC (+11 dB over 1.4k spots); 40 m 22-05 UTC. Closed:
// 10 m, 12 m."
//
// An hour of a band is open where its cell has at least kFewestReportedSpots
// spots and a mean margin above 0 dB; a band's opening is a run of open
// hours, counted on across midnight. A cell ranks by the lower bound of its
// mean, the mean less twice its standard error, so that a few lucky spots
// do not outrank many good ones. The three open bands whose best cells rank
// highest are named in that order, each with the opening that holds its
// best cell, the first also with its opening's mean margin (whole dB,
// toward 0) and spots; any further open bands follow as "Also open". The
// bands without an open hour are "Closed"; both lists go 10 m first. A grid
// without a cell of kFewestReportedSpots spots says so instead.
std::string OpenHoursText(const PathGrid& grid, const PathSettings& settings);

// A count in at most four characters: 999, 1.2k, 35k, 999k, 1.4M, 12M.
std::string ShortCountText(int64_t count);
