// spotlane-import-bench: how fast the import turns a month of spot reports
// into records, and how much memory it needs, beside `wc -l` on the same file.
//
// It generates the month once (spotlane-gen-month's generator, same seed, same
// bytes) and reuses it in later runs; each measurement runs in a child process
// so that its wall time, CPU time and peak resident memory are its own. A
// second file, one huge line without any line feed, shows that memory does not
// grow with a line's length.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/errors.h"
#include "import/csv_import.h"
#include "month_generator.h"

namespace fs = std::filesystem;

namespace {

struct Measure {
    double wall = 0, user = 0, sys = 0; // seconds
    double peakMb = 0;                  // peak resident set, MB
    bool ok = false;
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs `body` in a child process and measures it; the body's result is the
// child's exit status.
Measure inChild(const std::function<int()>& body) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    Measure m;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.user = seconds(usage.ru_utime);
    m.sys = seconds(usage.ru_stime);
    m.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

void generateMonth(const fs::path& path, uint64_t lines, uint64_t seed) {
    const fs::path partial = path.string() + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr)
        throw std::runtime_error("cannot write " + partial.string());
    MonthGenerator generator(seed, lines);
    std::string buffer;
    for (uint64_t i = 0; i < lines; ++i) {
        generator.appendLine(i, buffer);
        if (buffer.size() >= (1u << 20) || i + 1 == lines) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    if (std::fclose(out) != 0)
        throw std::runtime_error("cannot write " + partial.string());
    fs::rename(partial, path);
}

// One line of `megabytes` MB that never ends: an archive line's fields, then
// letters up to the end of the file.
void writeEndlessLine(const fs::path& path, std::size_t megabytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        throw std::runtime_error("cannot write " + path.string());
    const std::string head =
        "1,1583024400,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,2.2.2,0";
    std::fwrite(head.data(), 1, head.size(), out);
    const std::string block(1 << 20, 'x');
    for (std::size_t i = 0; i < megabytes; ++i)
        std::fwrite(block.data(), 1, block.size(), out);
    std::fclose(out);
}

int importInto(const fs::path& csv, const fs::path& dir) {
    try {
        SpotRecord record{};
        BigReadln reader;
        NullProgress progress;
        RunImport(csv.string(), dir, record, reader, progress);
        return 0;
    } catch (const AppError& e) {
        std::fprintf(stderr, "import failed: %s\n", e.what());
        return 1;
    }
}

// `wc -l FILE`, its output into `countFile`.
int countLines(const fs::path& csv, const fs::path& countFile) {
    const int fd = open(countFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
        return 1;
    execlp("wc", "wc", "-l", csv.c_str(), static_cast<char*>(nullptr));
    return 1;
}

void report(const char* what, const Measure& m, double lines, double megabytes) {
    std::printf("%-22s %7.3f s wall %7.3f s user %7.3f s sys  %8.2f M lines/s %8.1f MB/s  "
                "peak RSS %6.1f MB%s\n",
                what, m.wall, m.user, m.sys, lines / m.wall / 1e6, megabytes / m.wall, m.peakMb,
                m.ok ? "" : "  FAILED");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"spotlane-import-bench: import speed and memory on a generated month"};
    uint64_t lines = 10000000;
    uint64_t seed = 1;
    int runs = 3;
    std::size_t longLineMb = 500;
    std::string workDir = (fs::temp_directory_path() / "spotlane-bench").string();
    app.add_option("--lines", lines, "lines of the generated month (at least 10 million)");
    app.add_option("--seed", seed, "generator seed");
    app.add_option("--runs", runs, "import runs; the best and the median are shown");
    app.add_option("--long-line-mb", longLineMb, "size of the endless-line file, 0 to skip");
    app.add_option("--work", workDir, "folder for the month, the records and the long line");
    CLI11_PARSE(app, argc, argv);

    const fs::path work = workDir;
    fs::create_directories(work);
    const fs::path month =
        work / ("month-" + std::to_string(lines) + "-" + std::to_string(seed) + ".csv");
    if (!fs::exists(month)) {
        std::printf("generating %s ...\n", month.c_str());
        generateMonth(month, lines, seed);
    }
    const double megabytes = static_cast<double>(fs::file_size(month)) / 1e6;
    std::printf("month: %s, %llu lines, %.1f MB\n", month.c_str(),
                static_cast<unsigned long long>(lines), megabytes);

    // Warm the page cache once, so that every run reads from memory.
    inChild([&] { return countLines(month, work / "wc.txt"); });
    const Measure wc = inChild([&] { return countLines(month, work / "wc.txt"); });

    std::vector<Measure> imports;
    for (int i = 0; i < runs; ++i) {
        imports.push_back(inChild([&] { return importInto(month, work); }));
        report(("import run " + std::to_string(i + 1)).c_str(), imports.back(),
               static_cast<double>(lines), megabytes);
    }
    std::sort(imports.begin(), imports.end(),
              [](const Measure& a, const Measure& b) { return a.wall < b.wall; });
    const auto records = fs::file_size(work / kSpotFileName) / SPOT_RECORD_SIZE;
    std::printf("\nrecords written: %llu\n", static_cast<unsigned long long>(records));
    report("import (best)", imports.front(), static_cast<double>(lines), megabytes);
    report("import (median)", imports[imports.size() / 2], static_cast<double>(lines), megabytes);
    report("wc -l", wc, static_cast<double>(lines), megabytes);

    if (longLineMb > 0) {
        const fs::path endless = work / "endless-line.csv";
        writeEndlessLine(endless, longLineMb);
        const fs::path lineDir = work / "endless";
        fs::create_directories(lineDir);
        const Measure m = inChild([&] { return importInto(endless, lineDir); });
        const double mb = static_cast<double>(fs::file_size(endless)) / 1e6;
        std::printf("\none line of %.0f MB without a line feed: %.3f s wall, %.1f MB/s, "
                    "%llu record(s), peak RSS %.1f MB%s\n",
                    mb, m.wall, mb / m.wall,
                    static_cast<unsigned long long>(fs::file_size(lineDir / kSpotFileName) /
                                                    SPOT_RECORD_SIZE),
                    m.peakMb, m.ok ? "" : "  FAILED");
        fs::remove(endless);
    }
    fs::remove(work / kSpotFileName);
    return 0;
}
