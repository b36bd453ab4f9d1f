#include "engine/archive_row.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "core/convert.h"
#include "core/errors.h"
#include "core/year_month.h"
#include "engine/native_block.h"
#include "import/line_months.h"

namespace {

enum Field : std::size_t {
    kId,
    kTime,
    kRxSign,
    kRxLoc,
    kSnr,
    kFrequency,
    kTxSign,
    kTxLoc,
    kPower,
    kDrift,
    kDistance,
    kAzimuth,
    kBand,
    kVersion,
    kCode
};

std::string linePrefix(int64_t lineNumber) {
    return "Line " + std::to_string(lineNumber) + ": ";
}

[[noreturn]] void doesNotFit(int64_t lineNumber, Field field, std::string_view text) {
    const auto& [name, type] = ArchiveRowConverter::kColumns[field];
    throw AppError::quoting(linePrefix(lineNumber) + "the " + name + " '", text,
                            std::string("' does not fit ") + type);
}

// The import's integer rule, with the line number before its message.
int32_t integer(std::string_view text, int64_t lineNumber) {
    try {
        return TextToInt(text);
    } catch (const AppError&) {
        throw AppError::quoting(linePrefix(lineNumber) + "'", text,
                                "' is not a valid integer value");
    }
}

int64_t ranged(std::string_view text, int64_t lineNumber, Field field, int64_t lo, int64_t hi) {
    const int32_t value = integer(text, lineNumber);
    if (value < lo || value > hi)
        doesNotFit(lineNumber, field, text);
    return value;
}

uint64_t unsignedId(std::string_view text, int64_t lineNumber) {
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        doesNotFit(lineNumber, kId, text);
    return value;
}

// MHz with a decimal point, as the archive writes it, in whole Hz: exact up
// to 6 decimals, rounded to the nearest Hz beyond.
uint64_t frequencyHz(std::string_view text, int64_t lineNumber) {
    uint64_t hz = 0;
    std::size_t i = 0;
    bool digits = false;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max() / 10 - 10;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) {
        if (hz > kMax / 1000000)
            doesNotFit(lineNumber, kFrequency, text);
        hz = hz * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    uint64_t fraction = 0;
    int decimals = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) {
            if (decimals < 6) {
                fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
                ++decimals;
            } else if (decimals == 6) {
                roundUp = text[i] >= '5';
                ++decimals;
            }
        }
    }
    if (!digits || i != text.size())
        doesNotFit(lineNumber, kFrequency, text);
    for (; decimals < 6; ++decimals)
        fraction *= 10;
    return hz * 1000000 + fraction + (roundUp ? 1 : 0);
}

// RowBinary: numbers little-endian in their column's width, strings as
// their length (LEB128) and bytes (AppendBinaryString).
template <class T> void appendNumber(std::string& row, T value) {
    static_assert(std::endian::native == std::endian::little);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    row.append(bytes, sizeof(T));
}

} // namespace

int MonthOfTime(uint32_t seconds) {
    const YearMonth month = MonthOfDay(seconds / 86400);
    return month.year * 100 + month.month;
}

ArchiveRowConverter::Row ArchiveRowConverter::convert(std::string_view line, int64_t lineNumber) {
    // Fields 1 to 14 count when a comma follows them; the 15th runs to the
    // next comma or the end of the line.
    std::array<std::string_view, kFieldCount> field;
    std::size_t supplied = 0;
    std::size_t start = 0;
    for (; supplied < kFieldCount; ++supplied) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            if (supplied == kCode && start <= line.size())
                field[supplied++] = line.substr(start);
            break;
        }
        field[supplied] = line.substr(start, comma - start);
        start = comma + 1;
    }
    // A field the line does not supply keeps the last value it had: that of
    // the last line, or one kept from before it.
    for (std::size_t i = supplied; i < kFieldCount; ++i)
        field[i] = i < lastSupplied_ ? lastField(i) : std::string_view(kept_[i]);
    const auto seen = [&](std::size_t i) { return i < supplied || everSupplied_ > i; };
    const auto given = [&](std::size_t i) { return seen(i) && !field[i].empty(); };

    // The import's fields first, in its order, so that its message comes first.
    const int8_t snr = seen(kSnr) ? static_cast<int8_t>(integer(field[kSnr], lineNumber)) : 0;
    const int8_t power = seen(kPower) ? static_cast<int8_t>(integer(field[kPower], lineNumber)) : 0;
    const int16_t band = seen(kBand) ? static_cast<int16_t>(integer(field[kBand], lineNumber)) : 0;
    const uint64_t id = given(kId) ? unsignedId(field[kId], lineNumber) : 0;
    const uint64_t hz = given(kFrequency) ? frequencyHz(field[kFrequency], lineNumber) : 0;
    auto small = [&](Field f, int64_t lo, int64_t hi) {
        return given(f) ? ranged(field[f], lineNumber, f, lo, hi) : 0;
    };
    const int64_t drift = small(kDrift, -128, 127);
    const int64_t distance = small(kDistance, 0, 65535);
    const int64_t azimuth = small(kAzimuth, 0, 65535);
    const int64_t code = small(kCode, -128, 127);

    Row result;
    if (seen(kTime))
        if (const std::optional<int64_t> second = DatedSecond(field[kTime]))
            result.time = static_cast<uint32_t>(*second);
    row_.clear();
    appendNumber(row_, id);
    appendNumber(row_, result.time.value_or(0));
    AppendBinaryString(row_, field[kRxSign]);
    AppendBinaryString(row_, field[kRxLoc]);
    appendNumber(row_, snr);
    appendNumber(row_, hz);
    AppendBinaryString(row_, field[kTxSign]);
    AppendBinaryString(row_, field[kTxLoc]);
    appendNumber(row_, power);
    appendNumber(row_, static_cast<int8_t>(drift));
    appendNumber(row_, static_cast<uint16_t>(distance));
    appendNumber(row_, static_cast<uint16_t>(azimuth));
    appendNumber(row_, band);
    AppendBinaryString(row_, field[kVersion]);
    appendNumber(row_, static_cast<int8_t>(code));
    result.binary = row_;
    remember(line, field, supplied);
    return result;
}

std::string_view ArchiveRowConverter::lastField(std::size_t i) const {
    return std::string_view(lastLine_).substr(lastStart_[i], lastLength_[i]);
}

// Most lines supply every field: the line is kept whole, and a field is
// copied on its own only when a shorter line is about to drop the line that
// holds its value.
void ArchiveRowConverter::remember(std::string_view line,
                                   const std::array<std::string_view, kFieldCount>& field,
                                   std::size_t supplied) {
    for (std::size_t i = supplied; i < lastSupplied_; ++i)
        kept_[i].assign(lastField(i));
    lastLine_.assign(line);
    for (std::size_t i = 0; i < supplied; ++i) {
        lastStart_[i] = static_cast<std::size_t>(field[i].data() - line.data());
        lastLength_[i] = field[i].size();
    }
    lastSupplied_ = supplied;
    everSupplied_ = std::max(everSupplied_, supplied);
}
