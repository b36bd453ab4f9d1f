// spotlane-gen-month: writes a reproducible month of spot reports in the
// archive's CSV format, for benchmarks and trials.
// Usage: spotlane-gen-month --lines N --seed S --out FILE   (FILE - is stdout)

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <CLI/CLI.hpp>

#include "month_generator.h"

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

bool writeAll(std::FILE* out, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// Days from 1970-01-01 to a date of the Gregorian calendar (after H. Hinnant).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"spotlane-gen-month: a reproducible month of WSPR spots in the archive format"};
    uint64_t lines = 0;
    uint64_t seed = 1;
    std::string outPath;
    std::string month;
    app.add_option("--month", month, "the month, YYYY-MM (2020-03 unless given)");
    app.add_option("--lines", lines, "number of lines")->required();
    app.add_option("--seed", seed, "seed of the pseudo-random choices");
    app.add_option("--out", outPath, "output file, - for standard output")->required();
    CLI11_PARSE(app, argc, argv);

    std::FILE* out = outPath == "-" ? stdout : std::fopen(outPath.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "spotlane-gen-month: %s: %s\n", outPath.c_str(), std::strerror(errno));
        return 1;
    }
    int64_t monthStart = MonthGenerator::kMarch2020;
    int days = 31;
    if (!month.empty()) {
        int year = 0;
        int number = 0;
        if (std::sscanf(month.c_str(), "%4d-%2d", &year, &number) != 2 || number < 1 ||
            number > 12 || year < 1970) {
            std::fprintf(stderr, "spotlane-gen-month: --month wants YYYY-MM\n");
            return 2;
        }
        monthStart = DaysFromCivil(year, number, 1) * 86400;
        days = static_cast<int>(
            DaysFromCivil(number == 12 ? year + 1 : year, number == 12 ? 1 : number + 1, 1) -
            DaysFromCivil(year, number, 1));
    }
    MonthGenerator generator(seed, lines == 0 ? 1 : lines, monthStart, days);
    std::string buffer;
    buffer.reserve(kFlushBytes + 4096);
    bool ok = true;
    for (uint64_t i = 0; i < lines && ok; ++i) {
        generator.appendLine(i, buffer);
        if (buffer.size() >= kFlushBytes) {
            ok = writeAll(out, buffer);
            buffer.clear();
        }
    }
    ok = ok && writeAll(out, buffer);
    ok = (std::fflush(out) == 0) && ok;
    if (out != stdout)
        ok = (std::fclose(out) == 0) && ok;
    if (!ok) {
        std::fprintf(stderr, "spotlane-gen-month: writing %s failed: %s\n", outPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
