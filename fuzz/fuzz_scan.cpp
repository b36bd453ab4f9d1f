// The scan of any record file: a report of 37 CR LF lines, or "Read beyond
// end of file" when a partial record is reached (then only the opening lines).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "fuzz_check.h"
#include "fuzz_work_dir.h"
#include "path/report.h"
#include "path/scan.h"

namespace {

std::size_t countLines(const std::string& text) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n')
            ++lines;
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first bytes choose the day range and the radii; the rest is the file.
    PathSettings s = StartupSettings('.');
    if (size >= 4) {
        s.daylo = static_cast<int8_t>(data[0]);
        s.dayhi = static_cast<int8_t>(data[1]);
        s.km1 = 1.0 + data[2] * 4;
        s.km2 = 1.0 + data[3] * 4;
        data += 4;
        size -= 4;
    }
    // Fresh files rather than emptied ones: ext4 writes an emptied file back
    // to disk when it is closed, which would make every run wait for the disk.
    std::filesystem::remove(FuzzWorkDir() / kSpotFileName);
    std::filesystem::remove(FuzzWorkDir() / kReportFileName);
    std::ofstream(FuzzWorkDir() / kSpotFileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    PathGrid grid;
    SpotRecord record{};
    NullProgress progress;
    try {
        const std::string report = RunScan(FuzzWorkDir(), s, grid, record, progress);
        FUZZ_CHECK(countLines(report) == 37);
        FUZZ_CHECK(report.size() >= 2 && report.substr(report.size() - 2) == "\r\n");
    } catch (const AppError& e) {
        FUZZ_CHECK(e.message() == "Read beyond end of file");
        FUZZ_CHECK(size % SPOT_RECORD_SIZE != 0 || size == 0);
    }
    return 0;
}
