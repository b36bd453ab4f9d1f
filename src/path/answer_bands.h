#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every band the archive's spots use, as rows of the answer's grid. A record
// keeps the low byte of the archive's band code (whole MHz), so 144 (2 m)
// reads back as -112. Rows 1 to 9 are the report's nine HF bands in the
// report's order; then the other bands the network uses, longest wavelength
// first; last one row for every code no band has.
struct AnswerBand {
    int32_t code;   // the record's band code
    int32_t metres; // the band's name in metres
};
inline constexpr std::array<AnswerBand, 15> kCodedBands{{
    {1, 160},
    {3, 80},
    {7, 40},
    {10, 30},
    {14, 20},
    {18, 17},
    {21, 15},
    {24, 12},
    {28, 10},
    {-1, 2200},
    {0, 630},
    {5, 60},
    {50, 6},
    {70, 4},
    {-112, 2},
}};
inline constexpr int kReportBandRows = 9;
inline constexpr int kAnswerBandCount = static_cast<int>(kCodedBands.size()) + 1;
inline constexpr int kOtherBandRow = kAnswerBandCount;

// The row 1..kAnswerBandCount of a record's band code; kOtherBandRow for a
// code of no band.
int AnswerBandRow(int32_t bandCode);
// The row's wavelength in metres; 0 for "other".
int32_t AnswerBandMetres(int row);
// "160 m", "2200 m", "other".
std::string AnswerBandName(int row);

// The bands a picture shows, as rows, in the order it draws them (longest
// wavelength first, "other" last).
using PictureBands = std::vector<int>;
// The nine HF bands and 60 m in its place between 80 m and 40 m.
PictureBands DefaultPictureBands();
// Every row, "other" included.
PictureBands AllPictureBands();
// --bands: a comma-separated list of wavelengths in metres ("60,6,2") and
// "other", exactly the bands shown, or "all". Empty with the reason in
// `error` for anything else.
std::optional<PictureBands> ParsePictureBands(std::string_view text, std::string& error);
