#pragma once

#include <optional>
#include <string>

// The field texts given on the command line, committed in this order.
struct ScanOptions {
    std::optional<std::string> loc1, loc2, km1, km2, power, thresh, daylo, dayhi;
    bool toStdout = false;
    // Further outputs of the scan; "-" is standard output.
    std::optional<std::string> heatmap, gridCsv, json;
    // The picture's margin colours, "LO:HI" in dB.
    std::optional<std::string> marginScale;
};

// How many of the scan's outputs go to standard output (at most one may).
int StandardOutputCount(const ScanOptions& options);

// Each command works in `dir` and throws AppError on failure.
void ImportCommand(const std::string& dir, const std::string& csvPath);
void ScanCommand(const std::string& dir, const ScanOptions& options);
