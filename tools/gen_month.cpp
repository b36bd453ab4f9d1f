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

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"spotlane-gen-month: a reproducible month of WSPR spots in the archive format"};
    uint64_t lines = 0;
    uint64_t seed = 1;
    std::string outPath;
    app.add_option("--lines", lines, "number of lines")->required();
    app.add_option("--seed", seed, "seed of the pseudo-random choices");
    app.add_option("--out", outPath, "output file, - for standard output")->required();
    CLI11_PARSE(app, argc, argv);

    std::FILE* out = outPath == "-" ? stdout : std::fopen(outPath.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "spotlane-gen-month: %s: %s\n", outPath.c_str(), std::strerror(errno));
        return 1;
    }
    MonthGenerator generator(seed, lines == 0 ? 1 : lines);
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
