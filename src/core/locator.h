#pragma once

#include <string>
#include <string_view>

// Marks a coordinate whose locator characters do not decode.
inline constexpr double NO_POSITION = 999.0;

// Decodes the first 6 characters of a 4- or 6-character Maidenhead locator
// (any case) into the centre of its sub-square, in degrees. A length other
// than 4 or 6 returns false and writes neither output; otherwise both are
// written, each decoded or NO_POSITION, and the result says whether both
// decoded.
bool LocatorToLatLon(std::string_view locator, double& lat, double& lon);

// The 6-character locator of the sub-square holding a point ("FN42ab": field
// and sub-square letters as usually written). Longitudes wrap into
// -180..180; latitude 90 and longitude 180 fall in the last sub-square.
std::string PointToLocator(double lat, double lon);
