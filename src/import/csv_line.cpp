#include "import/csv_line.h"

#include <algorithm>
#include <cstring>

#include "import/loose_real.h"
#include "main/convert.h"

namespace {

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

uint64_t load8(const char* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The low `bytes` bytes of a word (bytes 0 to 8).
uint64_t lowBytes(std::size_t bytes) {
    return bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
}

// The first 6 characters; the bytes after a shorter locator stay as they were.
// Fixed-size loads and stores, merged under a mask, instead of a copy of
// varying length: the field's text is followed by readable bytes.
void storeLocator(std::string_view field, SpotLocator& locator) {
    constexpr std::size_t kChars = sizeof locator.chars;
    const std::size_t length = std::min(field.size(), kChars);
    const uint64_t mask = lowBytes(length);
    uint64_t old = 0;
    std::memcpy(&old, locator.chars, kChars);
    const uint64_t merged = (old & ~mask) | (load8(field.data()) & mask);
    std::memcpy(locator.chars, &merged, kChars);
    locator.length = static_cast<uint8_t>(length);
}

} // namespace

// Whole seconds in plain digits, as the archive writes them, are read here
// and dated through the hour-slot cache; any other text goes the general way.
SpotDayHour CsvLineConverter::timeOf(std::string_view field) {
    int64_t seconds = 0;
    std::size_t i = 0;
    if (field.size() <= kTimeTextMax) {
        for (; i < field.size() && isDigit(field[i]); ++i)
            seconds = seconds * 10 + (field[i] - '0');
    }
    if (i == field.size() && i > 0)
        return times_.fromSeconds(seconds);
    return SpotTimeToDayHour(TextToRealLoose(field));
}

void CsvLineConverter::storeTime(std::string_view field, SpotRecord& record) {
    // Up to 16 characters are compared as two masked words: the field's text
    // is followed by readable bytes.
    const std::size_t length = field.size();
    const uint64_t low = load8(field.data()) & lowBytes(length);
    const uint64_t high = length > 8 ? load8(field.data() + 8) & lowBytes(length - 8) : 0;
    if (length != lastTimeLength_ || low != lastTimeLow_ || high != lastTimeHigh_) {
        lastTime_ = timeOf(field);
        lastTimeLength_ = length <= kCachedTimeText ? length : kNoTimeText;
        lastTimeLow_ = low;
        lastTimeHigh_ = high;
    }
    record.day = lastTime_.day;
    record.hour = lastTime_.hour;
}

void CsvLineConverter::convert(std::string_view tail, const uint16_t* commas, std::size_t count,
                               SpotRecord& record) {
    // commas[k] ends field k + 2; a field counts only when its comma is there.
    const auto field = [tail, commas](std::size_t number) {
        const std::size_t begin = number == 2 ? 0 : commas[number - 3] + 1u;
        return std::string_view(tail.data() + begin, commas[number - 2] - begin);
    };
    // In field order, so that an error leaves the earlier fields stored.
    if (count >= 1)
        storeTime(field(2), record);
    if (count >= 3)
        storeLocator(field(4), record.rxLoc);
    if (count >= 4)
        record.snr = lowByte(fieldToInt(field(5)));
    if (count >= 7)
        storeLocator(field(8), record.txLoc);
    if (count >= 8)
        record.txDbm = lowByte(fieldToInt(field(9)));
    if (count >= 12)
        record.band = lowByte(fieldToInt(field(13)));
}
