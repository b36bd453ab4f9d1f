/*
 * Maps band codes to grid rows, rows to wavelengths and names, and a choice of bands to the rows a
 * picture draws. Everything derives from kCodedBands: row n is its entry n - 1, and kOtherBandRow
 * takes what the table lacks. The functions that build a PictureBands collect rows in any order
 * and then sort them with drawnBefore.
 */
#include "path/answer_bands.h"

#include <algorithm>
#include <charconv>

namespace {

// The rows by the code's byte, built once: a scan looks a row up per spot.
const std::array<uint8_t, 256>& rowsByCode() {
    static const std::array<uint8_t, 256> rows = [] {
        std::array<uint8_t, 256> table{};
        table.fill(static_cast<uint8_t>(kOtherBandRow));
        // The cast turns negative codes into indexes: -112 lands at 144 with row 15, -1 at 255
        // with row 10.
        for (std::size_t i = 0; i < kCodedBands.size(); ++i)
            table[static_cast<uint8_t>(kCodedBands[i].code)] = static_cast<uint8_t>(i + 1);
        return table;
    }();
    return rows;
}

// Longest wavelength first, "other" last.
bool drawnBefore(int a, int b) {
    const int32_t ma = AnswerBandMetres(a);
    const int32_t mb = AnswerBandMetres(b);
    // Only "other" has 0 metres here. It comes after every band and not before itself, which keeps
    // the strict order std::sort requires.
    if (ma == 0 || mb == 0)
        return mb == 0 && ma != 0;
    return ma > mb;
}

} // namespace

int AnswerBandRow(int32_t bandCode) {
    // Without this check the cast would wrap: a code of 144 would pass for the byte of -112 and
    // count as 2 m.
    if (bandCode < -128 || bandCode > 127)
        return kOtherBandRow;
    return rowsByCode()[static_cast<uint8_t>(bandCode)];
}

int32_t AnswerBandMetres(int row) {
    return row >= 1 && row < kOtherBandRow ? kCodedBands[static_cast<std::size_t>(row - 1)].metres
                                           : 0;
}

std::string AnswerBandName(int row) {
    return row == kOtherBandRow ? "other" : std::to_string(AnswerBandMetres(row)) + " m";
}

PictureBands DefaultPictureBands() {
    PictureBands bands;
    for (int row = 1; row < kOtherBandRow; ++row)
        if (row <= kReportBandRows || AnswerBandMetres(row) == 60)
            bands.push_back(row);
    std::sort(bands.begin(), bands.end(), drawnBefore);
    return bands;
}

PictureBands AllPictureBands() {
    PictureBands bands;
    for (int row = 1; row <= kAnswerBandCount; ++row)
        bands.push_back(row);
    std::sort(bands.begin(), bands.end(), drawnBefore);
    return bands;
}

std::optional<PictureBands> ParsePictureBands(std::string_view text, std::string& error) {
    if (text == "all")
        return AllPictureBands();
    PictureBands bands;
    std::size_t at = 0;
    for (;;) {
        // For the last item find gives npos, which min cuts to the text's end. An empty text or a
        // trailing comma, as in "60,", yields an empty item, which is refused below.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view item = text.substr(at, comma - at);
        int row = 0;
        if (item == "other") {
            row = kOtherBandRow;
        } else {
            int32_t metres = 0;
            const auto [end, failure] =
                std::from_chars(item.data(), item.data() + item.size(), metres);
            // The number must fill the item: "60m" stops at the "m" and leaves row at 0.
            if (failure == std::errc() && end == item.data() + item.size() && metres > 0)
                for (int r = 1; r < kOtherBandRow; ++r)
                    if (AnswerBandMetres(r) == metres)
                        row = r;
        }
        if (row == 0) {
            error = "'" + std::string(item) +
                    "' is no band: give wavelengths in metres (2200, 630, 160, 80, 60, 40, 30, "
                    "20, 17, 15, 12, 10, 6, 4, 2), other, or all";
            return std::nullopt;
        }
        // A repeated band is kept once: "2,60,2" gives rows 15 and 12, sorted to 12, 15.
        if (std::find(bands.begin(), bands.end(), row) == bands.end())
            bands.push_back(row);
        if (comma == text.size())
            break;
        at = comma + 1;
    }
    std::sort(bands.begin(), bands.end(), drawnBefore);
    return bands;
}
