// Converts GSHHG's binned shorelines (the netCDF files of Debian's
// gmt-gshhg-low) into a C++ table of rings of land and lakes that the map
// picture fills and draws, so that the programs read no netCDF and depend
// on no data package at run time. Run at build time:
//   spotlane-coastline-table BINNED_GSHHS_l.nc OUTPUT.cpp
//
// The binned file cuts the world into square bins (rows from the north, 0 to
// 360 degrees east); each bin lists its shoreline segments, each a run of
// points relative to the bin's south-west corner in 1/65535 of the bin's
// side. A segment's info packs its point count (from bit 9) and its level
// (bits 6 to 8): 1 is the shore between land and ocean (Antarctica's ice
// front among them), 2 a lake's, 3 and 4 islands and ponds in those, 6
// Antarctica's grounding line under the ice; each segment names its
// polygon, whose area the file gives, and the segments of a polygon meet
// end to start on the bins' sides.

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct NetCdf {
    int id = -1;
    explicit NetCdf(const char* path) { check(nc_open(path, NC_NOWRITE, &id), path); }
    ~NetCdf() { nc_close(id); }
    NetCdf(const NetCdf&) = delete;
    NetCdf& operator=(const NetCdf&) = delete;

    static void check(int status, const std::string& what) {
        if (status != NC_NOERR)
            throw std::runtime_error(what + ": " + nc_strerror(status));
    }
    int variable(const char* name) const {
        int var = -1;
        check(nc_inq_varid(id, name, &var), name);
        return var;
    }
    int scalar(const char* name) const {
        int value = 0;
        check(nc_get_var_int(id, variable(name), &value), name);
        return value;
    }
    std::vector<int> ints(const char* name, std::size_t count) const {
        std::vector<int> values(count);
        check(nc_get_var_int(id, variable(name), values.data()), name);
        return values;
    }
    std::vector<double> reals(const char* name, std::size_t count) const {
        std::vector<double> values(count);
        check(nc_get_var_double(id, variable(name), values.data()), name);
        return values;
    }
    std::vector<short> shorts(const char* name, std::size_t count) const {
        std::vector<short> values(count);
        check(nc_get_var_short(id, variable(name), values.data()), name);
        return values;
    }
};

// Hundredths of a degree: a kilometre or so, finer than the low resolution's
// points, and every coordinate fits 16 bits.
int hundredths(double degrees) {
    return static_cast<int>(std::lround(degrees * 100.0));
}

// A map at the scale of a path's regions shows the shore of land and ocean
// and the larger lakes; the many islets and ponds would only blur it.
bool drawn(int level, double squareKm) {
    if (level == 1)
        return squareKm >= 150.0;
    return level == 2 && squareKm >= 2000.0;
}

struct Point {
    int lon, lat; // hundredths of a degree
};

struct Piece {
    std::vector<Point> points;
    int level = 0;
    bool inside = false; // enters and leaves no side of its bin: a whole polygon
};

enum class Kind { Open = 0, Land = 1, Lake = 2 };

struct Line {
    std::vector<Point> points;
    Kind kind = Kind::Open;
};

// The same point wherever a turn of longitude puts it.
long long placeKey(Point p) {
    return static_cast<long long>(((p.lon % 36000) + 36000) % 36000) * 100000 + (p.lat + 9000);
}

// Within half a turn of `before`, so that a line across the 180th meridian
// stays one.
Point unwrapped(Point p, Point before) {
    while (p.lon - before.lon > 18000)
        p.lon -= 36000;
    while (before.lon - p.lon > 18000)
        p.lon += 36000;
    return p;
}

// Twice the area a ring encloses, positive where it runs anticlockwise with
// north up: its inside on the left, as every ring of the table is kept, so
// that a map can tell whether a projection turned it inside out.
double signedArea(const std::vector<Point>& ring) {
    double area = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        area += static_cast<double>(a.lon) * b.lat - static_cast<double>(b.lon) * a.lat;
    }
    return area;
}

// A shore round a pole (Antarctica's) closes a turn of longitude from where
// it started. It becomes a ring from the 180th meridian round to it again,
// its land on the left (westwards round the south pole, eastwards round the
// north), then down to the pole and back along it: its last two points.
void closeRoundPole(std::vector<Point>& ring) {
    const int pole = ring.front().lat < 0 ? -9000 : 9000;
    ring.pop_back(); // the first point again, a turn away
    for (Point& p : ring)
        p.lon = ((p.lon + 18000) % 36000 + 36000) % 36000 - 18000;
    // Land on the left: round the south pole westwards.
    const bool westwards = pole < 0;
    auto runsWestwards = [&] {
        long long turn = 0;
        for (std::size_t i = 1; i < ring.size(); ++i)
            turn += unwrapped(ring[i], ring[i - 1]).lon - ring[i - 1].lon;
        return turn < 0;
    };
    if (runsWestwards() != westwards)
        std::reverse(ring.begin(), ring.end());
    // From just past the meridian, unwrapped all the way round.
    for (std::size_t i = 1; i < ring.size(); ++i)
        if (std::abs(ring[i].lon - ring[i - 1].lon) > 18000) {
            std::rotate(ring.begin(), ring.begin() + static_cast<long>(i), ring.end());
            break;
        }
    for (std::size_t i = 1; i < ring.size(); ++i)
        ring[i] = unwrapped(ring[i], ring[i - 1]);
    const int from = westwards ? 18000 : -18000;
    const int to = -from;
    // Where the shore crosses the meridian, between its last point and its
    // first a turn on.
    const Point last = ring.back();
    const Point next{ring.front().lon + (westwards ? -36000 : 36000), ring.front().lat};
    const double share = static_cast<double>(to - last.lon) / (next.lon - last.lon);
    const int crossing = static_cast<int>(std::lround(last.lat + (next.lat - last.lat) * share));
    ring.insert(ring.begin(), {from, crossing});
    ring.push_back({to, crossing});
    ring.push_back({to, pole});
    ring.push_back({from, pole});
}

// A polygon's pieces joined end to start into rings; what does not close
// stays a line to draw. A ring round a pole (Antarctica) closes a turn of
// longitude away from its start and is closed along the pole.
std::vector<Line> JoinPieces(const std::vector<Piece>& pieces) {
    std::multimap<long long, std::size_t> byStart;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        byStart.emplace(placeKey(pieces[i].points.front()), i);
    std::vector<bool> used(pieces.size(), false);
    std::vector<Line> lines;
    for (std::size_t first = 0; first < pieces.size(); ++first) {
        if (used[first])
            continue;
        used[first] = true;
        Line line;
        line.points = pieces[first].points;
        bool closed = pieces[first].inside;
        while (!closed) {
            if (line.points.size() > 2 &&
                placeKey(line.points.back()) == placeKey(line.points.front())) {
                closed = true;
                break;
            }
            std::size_t next = pieces.size();
            const auto [from, to] = byStart.equal_range(placeKey(line.points.back()));
            for (auto it = from; it != to; ++it)
                if (!used[it->second]) {
                    next = it->second;
                    break;
                }
            if (next == pieces.size())
                break;
            used[next] = true;
            for (std::size_t p = 1; p < pieces[next].points.size(); ++p)
                line.points.push_back(unwrapped(pieces[next].points[p], line.points.back()));
        }
        if (closed) {
            line.kind = pieces[first].level == 2 ? Kind::Lake : Kind::Land;
            if (line.points.back().lon != line.points.front().lon)
                closeRoundPole(line.points);
            else if (signedArea(line.points) < 0)
                std::reverse(line.points.begin(), line.points.end());
        }
        // West of -180 or east of 180 only where the line runs across it.
        int west = line.points.front().lon;
        for (const Point& p : line.points)
            west = std::min(west, p.lon);
        const int shift = west < -18000 ? 36000 : west >= 18000 ? -36000 : 0;
        for (Point& p : line.points)
            p.lon += shift;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: spotlane-coastline-table BINNED_GSHHS.nc OUTPUT.cpp\n";
        return 2;
    }
    try {
        const NetCdf file(argv[1]);
        const int binMinutes = file.scalar("Bin_size_in_minutes");
        const int binsAcross = file.scalar("N_bins_in_360_longitude_range");
        const auto bins = static_cast<std::size_t>(file.scalar("N_bins_in_file"));
        const auto segments = static_cast<std::size_t>(file.scalar("N_segments_in_file"));
        const auto points = static_cast<std::size_t>(file.scalar("N_points_in_file"));
        const std::vector<int> firstSegment = file.ints("Id_of_first_segment_in_a_bin", bins);
        const std::vector<short> segmentCount = file.shorts("N_segments_in_a_bin", bins);
        const std::vector<int> info =
            file.ints("Embedded_npts_levels_exit_entry_for_a_segment", segments);
        const std::vector<int> firstPoint = file.ints("Id_of_first_point_in_a_segment", segments);
        const std::vector<int> polygon = file.ints("Id_of_GSHHS_ID", segments);
        const auto polygons = static_cast<std::size_t>(file.scalar("N_polygons_in_file"));
        const std::vector<double> area = file.reals("The_km_squared_area_of_polygons", polygons);
        const std::vector<short> dx =
            file.shorts("Relative_longitude_from_SW_corner_of_bin", points);
        const std::vector<short> dy =
            file.shorts("Relative_latitude_from_SW_corner_of_bin", points);

        const double side = binMinutes / 60.0;
        const double unit = side / 65535.0;
        // Each polygon's pieces, as the bins cut it.
        std::map<int, std::vector<Piece>> pieces;
        for (std::size_t bin = 0; bin < bins; ++bin) {
            const double south =
                90.0 - static_cast<double>(bin / static_cast<std::size_t>(binsAcross) + 1) * side;
            double west = static_cast<double>(bin % static_cast<std::size_t>(binsAcross)) * side;
            if (west >= 180.0)
                west -= 360.0; // east of 180 the bin's points are west longitudes
            for (int k = 0; k < segmentCount[bin]; ++k) {
                const auto segment = static_cast<std::size_t>(firstSegment[bin] + k);
                const int count = info[segment] >> 9;
                const int level = (info[segment] >> 6) & 7;
                if (count < 2 || !drawn(level, area.at(static_cast<std::size_t>(polygon[segment]))))
                    continue;
                Piece piece;
                piece.level = level;
                piece.inside = (info[segment] & 7) == 4;
                for (int p = 0; p < count; ++p) {
                    const auto at = static_cast<std::size_t>(firstPoint[segment] + p);
                    piece.points.push_back(
                        {hundredths(west + static_cast<uint16_t>(dx[at]) * unit),
                         hundredths(south + static_cast<uint16_t>(dy[at]) * unit)});
                }
                pieces[polygon[segment]].push_back(std::move(piece));
            }
        }

        std::vector<int16_t> coordinates;
        std::vector<uint32_t> starts{0};
        std::vector<int> kinds;
        for (auto& [id, parts] : pieces)
            for (Line& line : JoinPieces(parts)) {
                for (const Point& p : line.points) {
                    if (p.lon <= INT16_MIN || p.lon >= INT16_MAX)
                        throw std::runtime_error("a longitude beyond 16 bits");
                    coordinates.push_back(static_cast<int16_t>(p.lon));
                    coordinates.push_back(static_cast<int16_t>(p.lat));
                }
                starts.push_back(static_cast<uint32_t>(coordinates.size() / 2));
                kinds.push_back(static_cast<int>(line.kind));
            }

        std::ofstream out(argv[2]);
        out << "// Generated at build time from GSHHG's binned shorelines (LGPL-3+, "
               "Debian's gmt-gshhg-low)\n// by spotlane-coastline-table. Do not edit.\n"
               "#include \"picture/coastline_data.h\"\n\n"
               "namespace {\nconst int16_t kPoints[] = {";
        for (std::size_t i = 0; i < coordinates.size(); ++i)
            out << (i % 16 == 0 ? "\n" : "") << coordinates[i] << ',';
        out << "\n};\nconst uint32_t kStarts[] = {";
        for (std::size_t i = 0; i < starts.size(); ++i)
            out << (i % 12 == 0 ? "\n" : "") << starts[i] << ',';
        out << "\n};\nconst uint8_t kKinds[] = {";
        for (std::size_t i = 0; i < kinds.size(); ++i)
            out << (i % 24 == 0 ? "\n" : "") << kinds[i] << ',';
        out << "\n};\n} // namespace\n\n"
               "CoastlineTable Coastlines() {\n    return {kPoints, kStarts, kKinds, "
            << starts.size() - 1 << "};\n}\n";
        out.close();
        if (!out)
            throw std::runtime_error(std::string(argv[2]) + ": cannot be written");
    } catch (const std::exception& e) {
        std::cerr << "spotlane-coastline-table: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
