// Converts GSHHG's binned shorelines (the netCDF files of Debian's
// gmt-gshhg-low) into a C++ table of polylines that the map picture draws,
// so that the programs read no netCDF and depend on no data package at run
// time. Run at build time:
//   spotlane-coastline-table BINNED_GSHHS_l.nc OUTPUT.cpp
//
// The binned file cuts the world into square bins (rows from the north, 0 to
// 360 degrees east); each bin lists its shoreline segments, each a run of
// points relative to the bin's south-west corner in 1/65535 of the bin's
// side. A segment's info packs its point count (from bit 9) and its level
// (bits 6 to 8): 1 is the shore between land and ocean, 2 a lake's, 3 and 4
// islands and ponds in those, 5 and 6 Antarctica's ice front and grounding
// line; each segment names its polygon, whose area the file gives.

#include <netcdf.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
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
int16_t hundredths(double degrees) {
    return static_cast<int16_t>(std::lround(degrees * 100.0));
}

// A map at the scale of a path's regions shows the shore of land and ocean
// and the larger lakes; the many islets and ponds would only blur it.
bool drawn(int level, double squareKm) {
    if (level == 1)
        return squareKm >= 150.0;
    if (level == 2)
        return squareKm >= 2000.0;
    return level == 5;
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
        std::vector<int16_t> coordinates;
        std::vector<uint32_t> starts{0};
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
                for (int p = 0; p < count; ++p) {
                    const auto at = static_cast<std::size_t>(firstPoint[segment] + p);
                    const double lon = west + static_cast<uint16_t>(dx[at]) * unit;
                    const double lat = south + static_cast<uint16_t>(dy[at]) * unit;
                    coordinates.push_back(hundredths(lon));
                    coordinates.push_back(hundredths(lat));
                }
                starts.push_back(static_cast<uint32_t>(coordinates.size() / 2));
            }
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
        out << "\n};\n} // namespace\n\n"
               "CoastlineTable Coastlines() {\n    return {kPoints, kStarts, "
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
