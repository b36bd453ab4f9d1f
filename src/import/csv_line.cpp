#include "import/csv_line.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/convert.h"
#include "import/loose_real.h"
#include "import/word_bytes.h"

namespace {

// The value of the `n` (1 to 8) decimal digits at `text`, all eight bytes
// at once, with no branch on the length; false when one of them is no digit.
// Eight bytes are read from `text`.
inline bool digitsValue(const char* text, std::size_t n, uint32_t& value) {
    // The digits go to the high bytes, first digit first; the zero bytes
    // below them read as leading zeros.
    const auto shift = static_cast<unsigned>(8 * (8 - n));
    const uint64_t v = Load8(text) << shift;
    const uint64_t zeros = 0x3030303030303030u & (~uint64_t{0} << shift);
    constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0u;
    // '0'..'9' have the high nibble 3, and keep it when 6 is added.
    if ((v & kHighNibbles) != zeros || ((v + 0x0606060606060606u) & kHighNibbles) != zeros)
        return false;
    uint64_t d = v & 0x0F0F0F0F0F0F0F0Fu;
    d = ((d & 0x000F000F000F000Fu) * 10) + ((d & 0x0F000F000F000F00u) >> 8);
    d = ((d & 0x000000FF000000FFu) * 100) + ((d & 0x00FF000000FF0000u) >> 16);
    d = ((d & 0x000000000000FFFFu) * 10000) + ((d & 0x0000FFFF00000000u) >> 32);
    value = static_cast<uint32_t>(d);
    return true;
}

// An integer field as TextToInt reads it; the plain decimal form of the
// archive, up to 8 digits, is read here directly, every other text goes to
// TextToInt, which also gives the error for a text it rejects. The field is
// followed by readable bytes.
inline int32_t fieldToInt(std::string_view field) {
    const bool negative = !field.empty() && field[0] == '-';
    const std::size_t n = field.size() - (negative ? 1 : 0);
    uint32_t value = 0;
    if (n - 1 >= 8 || !digitsValue(field.data() + (negative ? 1 : 0), n, value)) [[unlikely]]
        return TextToInt(field);
    return negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
}

// Keeps the low 8 bits, the value modulo 256.
int8_t lowByte(int32_t value) {
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// The first 6 characters of the field into the locator that starts at byte
// `offset` of the record; the bytes after a shorter locator stay as they
// were. One load and one store of 8 bytes, merged under a mask in a
// register, instead of a copy of varying length: the field's text is
// followed by readable bytes, and the locator by more of the record. (A
// 6-byte copy through memory would be read back at once as a word, which the
// processor cannot forward from the two smaller stores.)
void storeLocator(std::string_view field, SpotRecord& record, std::size_t offset) {
    constexpr std::size_t kChars = sizeof(SpotLocator::chars);
    auto* locator = reinterpret_cast<unsigned char*>(&record) + offset;
    const std::size_t length = std::min(field.size(), kChars);
    const uint64_t mask = LowBytes(length);
    uint64_t old = 0;
    std::memcpy(&old, locator + 1, sizeof old);
    const uint64_t merged = (old & ~mask) | (Load8(field.data()) & mask);
    std::memcpy(locator + 1, &merged, sizeof merged);
    locator[0] = static_cast<unsigned char>(length);
}

static_assert(offsetof(SpotLocator, chars) == 1 &&
                  offsetof(SpotRecord, rxLoc) + 9 <= sizeof(SpotRecord) &&
                  offsetof(SpotRecord, txLoc) + 9 <= sizeof(SpotRecord),
              "a record locator is its length byte, its characters and at least two more bytes");

} // namespace

// Whole seconds in plain digits, as the archive writes them, are read here
// and dated through the hour-slot cache; any other text goes the general way.
SpotDayHour CsvLineConverter::timeOf(std::string_view field) {
    if (const std::optional<int64_t> seconds = PlainSpotSeconds(field))
        return times_.fromSeconds(*seconds);
    return SpotTimeToDayHour(TextToRealLoose(field));
}

void CsvLineConverter::storeTime(std::string_view field, SpotRecord& record) {
    if (!lastTimeText_.repeats(field))
        lastTime_ = timeOf(field);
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
        storeLocator(field(4), record, offsetof(SpotRecord, rxLoc));
    if (count >= 4)
        record.snr = lowByte(fieldToInt(field(5)));
    if (count >= 7)
        storeLocator(field(8), record, offsetof(SpotRecord, txLoc));
    if (count >= 8)
        record.txDbm = lowByte(fieldToInt(field(9)));
    if (count >= 12)
        record.band = lowByte(fieldToInt(field(13)));
}
