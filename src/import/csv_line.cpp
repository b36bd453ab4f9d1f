#include "import/csv_line.h"

#include <algorithm>
#include <cstring>

#include "import/loose_real.h"
#include "main/convert.h"

namespace {

constexpr int kLastField = 13;

// A whole number of seconds as written in the archive: digits only, few
// enough to be read exactly; everything else takes the general route.
constexpr std::size_t kMaxPlainDigits = 18;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// An integer field as TextToInt reads it; the plain decimal form of the
// archive is read here directly, every other text goes to TextToInt, which
// also gives the error for a text it rejects.
int32_t fieldToInt(std::string_view field) {
    std::size_t i = field.empty() || field[0] != '-' ? 0 : 1;
    const std::size_t n = field.size() - i;
    if (n == 0 || n > 9)
        return TextToInt(field);
    int32_t value = 0;
    for (; i < field.size(); ++i) {
        if (!isDigit(field[i]))
            return TextToInt(field);
        value = value * 10 + (field[i] - '0');
    }
    return field[0] == '-' ? -value : value;
}

// Keeps the low 8 bits, the value modulo 256.
int8_t lowByte(int32_t value) {
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// The first 6 characters; the bytes after a shorter locator stay as they were.
void storeLocator(std::string_view field, SpotLocator& locator) {
    const std::size_t length = std::min<std::size_t>(field.size(), sizeof locator.chars);
    std::memcpy(locator.chars, field.data(), length);
    locator.length = static_cast<uint8_t>(length);
}

bool plainDigits(std::string_view field) {
    return !field.empty() && field.size() <= kMaxPlainDigits &&
           std::all_of(field.begin(), field.end(), isDigit);
}

} // namespace

void CsvLineConverter::storeTime(std::string_view field, SpotRecord& record) {
    SpotDayHour when{};
    if (plainDigits(field)) {
        int64_t seconds = 0;
        for (const char c : field)
            seconds = seconds * 10 + (c - '0');
        when = times_.fromSeconds(seconds);
    } else {
        when = SpotTimeToDayHour(TextToRealLoose(field));
    }
    record.day = when.day;
    record.hour = when.hour;
}

void CsvLineConverter::convert(std::string_view tail, SpotRecord& record) {
    for (int i = 2; i <= kLastField; ++i) {
        const std::size_t comma = tail.find(',');
        if (comma == std::string_view::npos)
            return;
        const std::string_view field = tail.substr(0, comma);
        switch (i) {
        case 2:
            storeTime(field, record);
            break;
        case 4:
            storeLocator(field, record.rxLoc);
            break;
        case 5:
            record.snr = lowByte(fieldToInt(field));
            break;
        case 8:
            storeLocator(field, record.txLoc);
            break;
        case 9:
            record.txDbm = lowByte(fieldToInt(field));
            break;
        case 13:
            record.band = lowByte(fieldToInt(field));
            break;
        default:
            break;
        }
        tail.remove_prefix(comma + 1);
    }
}
