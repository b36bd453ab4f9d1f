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

inline constexpr std::size_t kNoOffset = SIZE_MAX;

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

// What one pass over a line found, offsets from its start.
struct LineScan {
    std::size_t lineFeed = kNoOffset;       // the first line feed
    std::size_t carriageReturn = kNoOffset; // the first carriage return before it
    std::size_t firstComma = kNoOffset;     // the first comma before it
    std::size_t commas = 0;                 // how many later comma offsets were stored
};

#if defined(__SSE2__)

// Bits set where the 64 bytes at `text` hold a line feed, a carriage return,
// or a comma. Each 16-byte piece is loaded once and compared three times.
struct ChunkMasks {
    uint64_t lineFeeds = 0;
    uint64_t carriageReturns = 0;
    uint64_t commas = 0;
};

inline ChunkMasks ScanChunk(const char* text) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i comma = _mm_set1_epi8(',');
    ChunkMasks m;
    for (int k = 0; k < 4; ++k) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * k));
        const auto bits = [&piece](__m128i wanted) {
            return static_cast<uint64_t>(
                static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, wanted))));
        };
        m.lineFeeds |= bits(lineFeed) << (16 * k);
        m.carriageReturns |= bits(carriageReturn) << (16 * k);
        m.commas |= bits(comma) << (16 * k);
    }
    return m;
}

// Scans [text, text + size) up to its first line feed: notes the first
// carriage return and the first comma before it, and stores the offsets of
// the next `max` commas counted from just after the first one (the offsets
// the importer wants, within the text after the first comma). Whole 64-byte
// chunks are read: the 63 bytes after text + size must be readable (their
// contents do not matter). `size` must be below 65536.
inline LineScan ScanLine(const char* text, std::size_t size, uint16_t* commas, std::size_t max) {
    LineScan scan;
    std::size_t tailStart = 0;
    for (std::size_t at = 0; at < size; at += 64) {
        const ChunkMasks m = ScanChunk(text + at);
        const uint64_t valid = size - at >= 64 ? ~uint64_t{0} : (uint64_t{1} << (size - at)) - 1;
        const uint64_t lf = m.lineFeeds & valid;
        // Only what stands before the line feed belongs to the line.
        const uint64_t inLine = lf == 0 ? valid : (lf & -lf) - 1;
        const uint64_t cr = m.carriageReturns & inLine;
        if (cr != 0 && scan.carriageReturn == kNoOffset)
            scan.carriageReturn = at + static_cast<unsigned>(__builtin_ctzll(cr));
        uint64_t comma = m.commas & inLine;
        if (comma != 0 && scan.firstComma == kNoOffset) {
            scan.firstComma = at + static_cast<unsigned>(__builtin_ctzll(comma));
            tailStart = scan.firstComma + 1;
            comma &= comma - 1;
        }
        for (; comma != 0 && scan.commas < max; comma &= comma - 1)
            commas[scan.commas++] = static_cast<uint16_t>(
                at + static_cast<unsigned>(__builtin_ctzll(comma)) - tailStart);
        if (lf != 0) {
            scan.lineFeed = at + static_cast<unsigned>(__builtin_ctzll(lf));
            break;
        }
    }
    return scan;
}

#else

inline LineScan ScanLine(const char* text, std::size_t size, uint16_t* commas, std::size_t max) {
    LineScan scan;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == '\n') {
            scan.lineFeed = i;
            break;
        }
        if (text[i] == '\r' && scan.carriageReturn == kNoOffset)
            scan.carriageReturn = i;
        if (text[i] != ',')
            continue;
        if (scan.firstComma == kNoOffset)
            scan.firstComma = i;
        else if (scan.commas < max)
            commas[scan.commas++] = static_cast<uint16_t>(i - scan.firstComma - 1);
    }
    return scan;
}

#endif
