#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte scans for the import's hot path. Sixteen bytes are compared at a time
// and four such masks form one 64-bit mask, so that a line's dozen commas are
// picked off in one or two runs of a loop rather than in many short ones, each
// with a hard-to-predict end.

// Appends [begin, end) without its carriage returns to `out`, until `out`
// holds `limit` characters.
inline void AppendWithoutCr(std::string& out, const char* begin, const char* end,
                            std::size_t limit) {
    while (begin < end && out.size() < limit) {
        if (*begin == '\r') {
            ++begin;
            continue;
        }
        const auto* cr = static_cast<const char*>(
            std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
        const char* runEnd = cr != nullptr ? cr : end;
        const std::size_t n =
            std::min(static_cast<std::size_t>(runEnd - begin), limit - out.size());
        out.append(begin, n);
        begin += n;
    }
}

// Finds the first `max` commas of [text, text + size) and stores their
// offsets in `offsets`; returns how many it found. Nothing beyond
// text + size is read; `size` must be below 65536.
inline std::size_t FindCommas(const char* text, std::size_t size, uint16_t* offsets,
                              std::size_t max) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == ',') {
            offsets[found++] = static_cast<uint16_t>(i);
            if (found == max)
                break;
        }
    }
    return found;
}

#if defined(__SSE2__)

// Bits set where the 64 bytes at `text` hold a line feed, a comma, or (when
// asked for) a carriage return. Each 16-byte piece is loaded once.
template <bool kCarriageReturns> struct WordClasses {
    uint64_t lineFeeds = 0;
    uint64_t commas = 0;
    uint64_t carriageReturns = 0;

    explicit WordClasses(const char* text) {
        const __m128i lineFeed = _mm_set1_epi8('\n');
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i carriageReturn = _mm_set1_epi8('\r');
        for (int k = 0; k < 4; ++k) {
            const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * k));
            const auto bits = [&piece](__m128i wanted) {
                return static_cast<uint64_t>(
                    static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, wanted))));
            };
            lineFeeds |= bits(lineFeed) << (16 * k);
            commas |= bits(comma) << (16 * k);
            if constexpr (kCarriageReturns)
                carriageReturns |= bits(carriageReturn) << (16 * k);
        }
    }
};

#else

template <bool kCarriageReturns> struct WordClasses {
    uint64_t lineFeeds = 0;
    uint64_t commas = 0;
    uint64_t carriageReturns = 0;

    explicit WordClasses(const char* text) {
        for (int i = 0; i < 64; ++i) {
            const uint64_t bit = uint64_t{1} << i;
            lineFeeds |= text[i] == '\n' ? bit : 0;
            commas |= text[i] == ',' ? bit : 0;
            if constexpr (kCarriageReturns)
                carriageReturns |= text[i] == '\r' ? bit : 0;
        }
    }
};

#endif

// The line feeds in [text, text + size).
inline uint64_t CountLineFeeds(const char* text, std::size_t size) {
    uint64_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (size - i >= 16) {
        // Each byte lane counts down by one per line feed, at most 255 times
        // before the lanes are added up.
        __m128i lanes = zero;
        const std::size_t pieces = std::min<std::size_t>((size - i) / 16, 255);
        for (std::size_t k = 0; k < pieces; ++k, i += 16) {
            const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(piece, lineFeed));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i < size; ++i)
        count += text[i] == '\n' ? 1 : 0;
    return count;
}
