/*
 * Decodes deflate blocks into 16-bit symbols, each a byte or a reference into the 32 KiB of output
 * before the first symbol. FindBlockStart looks for a bit where a dynamic block's header parses;
 * BlockDecoder::decode takes one block from a given bit, and the end bit it reports is where the
 * next block starts. Both read through BitReader and build their Huffman codes in ReadCodes. The
 * caller's Symbols must keep the output of earlier blocks, since distances count back through it.
 * Once the window is known, SymbolBytes turns the symbols into bytes.
 */
#include "input/deflate_blocks.h"

#include <algorithm>
#include <cstring>

namespace deflate_blocks {
namespace {

constexpr unsigned kLookupBits = 10;
constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLiteralCodes = 288; // of the fixed code; dynamic ones have at most 286
constexpr unsigned kCodeLengthCodes = 19;
constexpr unsigned kMaxLengthSymbols = 286;
constexpr unsigned kMaxDistanceSymbols = 30;
constexpr unsigned kLengthSymbols = 29;
constexpr uint16_t kEndOfBlock = 256;
constexpr std::size_t kMaxMatch = 258;

constexpr uint16_t kLengthBase[kLengthSymbols] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[kLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[kMaxDistanceSymbols] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[kMaxDistanceSymbols] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[kCodeLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v); // the bit order of deflate is the byte order of x86
    return v;
}

// The data's bits from a position on, low bit first, at least 56 of them at
// hand after each refill. It may load up to kPadding bytes past the data;
// whoever reads stops once it has loaded past the data's end.
class BitReader {
public:
    BitReader(const uint8_t* data, std::size_t size, uint64_t bit)
        : data_(data), end_(data + size) {
        seek(bit);
    }

    // Leaves 49 to 56 bits at hand: the refill gives 56, and up to seven are dropped to reach a
    // bit inside a byte. The position must not lie past the data's end, as eight bytes are loaded
    // from there at once.
    void seek(uint64_t bit) {
        next_ = data_ + bit / 8;
        bits_ = 0;
        count_ = 0;
        refill();
        drop(static_cast<unsigned>(bit % 8));
    }
    bool loadedPastEnd() const { return next_ > end_; }
    // Adds whole bytes without a branch. With 13 bits left, the load goes in above them, next_
    // moves (63 - 13) >> 3 = 6 bytes, and 13 | 56 = 61 = 13 + 48 bits count as held. Bits of the
    // seventh byte that got in too are ORed with the same values by the next refill, so they do no
    // harm.
    void refill() {
        bits_ |= Load64(next_) << count_;
        next_ += (63 - count_) >> 3;
        count_ |= 56;
    }
    uint64_t peek() const { return bits_; }
    void drop(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }
    uint32_t take(unsigned n) {
        const auto v = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
        drop(n);
        return v;
    }
    void dropToByte() { drop(count_ & 7); }
    uint64_t position() const { return static_cast<uint64_t>(next_ - data_) * 8 - count_; }

private:
    const uint8_t* data_;
    const uint8_t* end_;
    const uint8_t* next_ = nullptr;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
};

// A canonical Huffman code: codes up to kLookupBits long found by one look
// into a table, longer ones bit by bit.
class Huffman {
public:
    // False unless the code is complete.
    bool build(const uint8_t* lengths, unsigned n);

    // The symbol whose code starts `bits`, and the code's length.
    unsigned decode(uint64_t bits, unsigned& length) const {
        const uint16_t entry = lookup_[bits & ((1u << kLookupBits) - 1)];
        // Zero can stand for "no entry" because a real entry has a length of at least 1, even for
        // symbol 0.
        if (entry != 0) {
            length = entry & 15u;
            return entry >> 4;
        }
        return decodeLong(bits, length);
    }

private:
    unsigned decodeLong(uint64_t bits, unsigned& length) const;

    uint16_t lookup_[1u << kLookupBits]; // symbol << 4 | length; 0: a longer code
    uint16_t count_[kMaxCodeBits + 1];   // codes of each length
    uint16_t sorted_[kLiteralCodes];     // the symbols in the order of their codes
};

// Each step doubles the codes still free and subtracts those of that length: lengths 2, 1, 2 leave
// 2 - 1 = 1, then 1 * 2 - 2 = 0, which is complete. No length may exceed kMaxCodeBits, nor n
// kLiteralCodes, as they bound the arrays. After false the tables must not be used for decoding.
bool Huffman::build(const uint8_t* lengths, unsigned n) {
    std::fill(std::begin(count_), std::end(count_), uint16_t{0});
    for (unsigned i = 0; i < n; ++i)
        ++count_[lengths[i]];
    count_[0] = 0;
    int left = 1;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
        left = left * 2 - count_[length];
        if (left < 0)
            return false; // over-subscribed
    }
    // A lone one-bit code leaves half the codes free and is refused too, though deflate allows it
    // for distances.
    if (left != 0)
        return false; // incomplete, or no codes at all

    uint16_t offset[kMaxCodeBits + 2] = {};
    uint32_t nextCode[kMaxCodeBits + 1] = {};
    // For lengths 2, 1, 2 the two-bit codes start at (0 + 1) << 1, binary 10, and at place 1 of
    // sorted_. Symbol 1 gets code 0, symbols 0 and 2 get 10 and 11, and sorted_ becomes 1, 0, 2.
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
        offset[length + 1] = static_cast<uint16_t>(offset[length] + count_[length]);
        nextCode[length] = (nextCode[length - 1] + count_[length - 1]) << 1;
    }
    std::fill(std::begin(lookup_), std::end(lookup_), uint16_t{0});
    for (unsigned symbol = 0; symbol < n; ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0)
            continue;
        sorted_[offset[length]++] = static_cast<uint16_t>(symbol);
        const uint32_t code = nextCode[length]++;
        if (length > kLookupBits)
            continue;
        uint32_t reversed = 0; // deflate sends codes from their high bit
        for (unsigned b = 0; b < length; ++b)
            reversed |= ((code >> b) & 1u) << (length - 1 - b);
        // What follows a short code can be anything, so it fills every index whose low bits are
        // the code: 10 of length 2 is reversed to 01 and takes 1, 5, 9 and so on, 256 of the 1024
        // entries.
        for (uint32_t k = reversed; k < (1u << kLookupBits); k += 1u << length)
            lookup_[k] = static_cast<uint16_t>(symbol << 4 | length);
    }
    return true;
}

// Walks up the lengths, keeping the first code of each and its symbol's place in sorted_. With
// lengths 2, 1, 2 and bits 1, 1: code 1 is not below 0 + 1, so first becomes 2 and index 1; code 3
// is then 1 past first, which gives sorted_[2], symbol 2.
unsigned Huffman::decodeLong(uint64_t bits, unsigned& length) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (unsigned n = 1; n <= kMaxCodeBits; ++n) {
        code |= static_cast<int>((bits >> (n - 1)) & 1u);
        const int count = count_[n];
        if (code - first < count) {
            length = n;
            return sorted_[index + code - first];
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    length = 0; // cannot happen with a complete code
    return kLiteralCodes;
}

struct FixedCodes {
    Huffman literals;
    Huffman distances;
    FixedCodes() {
        uint8_t lengths[kLiteralCodes];
        std::fill(lengths, lengths + 144, uint8_t{8});
        std::fill(lengths + 144, lengths + 256, uint8_t{9});
        std::fill(lengths + 256, lengths + 280, uint8_t{7});
        std::fill(lengths + 280, lengths + kLiteralCodes, uint8_t{8});
        literals.build(lengths, kLiteralCodes);
        // Distance symbols 30 and 31 get codes only because build wants a complete code;
        // decodeWith refuses them, as it does the length symbols 286 and 287.
        std::fill(lengths, lengths + 32, uint8_t{5});
        distances.build(lengths, 32);
    }
};

const FixedCodes& Fixed() {
    // Built on first use, once even if several threads arrive together, and only read afterwards.
    static const FixedCodes codes;
    return codes;
}

// A dynamic block's header after its first three bits.
BlockEnd ReadCodes(BitReader& in, Huffman& literals, Huffman& distances) {
    if (in.loadedPastEnd())
        return BlockEnd::OutOfData;
    in.refill();
    const unsigned nLiterals = in.take(5) + 257;
    const unsigned nDistances = in.take(5) + 1;
    const unsigned nCodeLengths = in.take(4) + 4;
    if (nLiterals > kMaxLengthSymbols || nDistances > kMaxDistanceSymbols)
        return BlockEnd::Invalid;
    uint8_t codeLengths[kCodeLengthCodes] = {};
    for (unsigned i = 0; i < nCodeLengths; ++i) {
        // The counts took 14 bits and ten lengths take 30, so 44 of the 56 at hand are gone; up to
        // nine more lengths need 27.
        if (i == 10) {
            if (in.loadedPastEnd())
                return BlockEnd::OutOfData;
            in.refill();
        }
        codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.take(3));
    }
    Huffman codeLengthCode;
    if (!codeLengthCode.build(codeLengths, kCodeLengthCodes))
        return BlockEnd::Invalid;

    uint8_t lengths[kMaxLengthSymbols + kMaxDistanceSymbols];
    // Literal and distance lengths form one sequence, so a repeat may run from the first kind into
    // the second; only the end of both limits it.
    const unsigned total = nLiterals + nDistances;
    for (unsigned i = 0; i < total;) {
        if (in.loadedPastEnd())
            return BlockEnd::OutOfData;
        in.refill();
        unsigned length = 0;
        const unsigned symbol = codeLengthCode.decode(in.peek(), length);
        in.drop(length);
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        unsigned repeat = 0;
        if (symbol == 16) {
            if (i == 0)
                return BlockEnd::Invalid;
            value = lengths[i - 1];
            repeat = 3 + in.take(2);
        } else if (symbol == 17) {
            repeat = 3 + in.take(3);
        } else {
            repeat = 11 + in.take(7);
        }
        if (i + repeat > total)
            return BlockEnd::Invalid;
        std::fill(lengths + i, lengths + i + repeat, value);
        i += repeat;
    }
    if (lengths[kEndOfBlock] == 0 || !literals.build(lengths, nLiterals) ||
        !distances.build(lengths + nLiterals, nDistances))
        return BlockEnd::Invalid;
    // This says only that the header parsed. Its last bits may lie past the data's end, which both
    // callers check with position().
    return BlockEnd::Ended;
}

} // namespace

uint16_t* Symbols::room(std::size_t n) {
    // Growing copies only the size_ symbols counted so far, so whatever was written must be
    // counted with resize before the next call. It also invalidates pointers got earlier from room
    // or data.
    if (capacity_ - size_ < n) {
        // Grown by a quarter: a part's buffer, kept for the next part, should
        // be about what one part needs.
        const std::size_t capacity = std::max(size_ + n, capacity_ + capacity_ / 4);
        auto data = std::make_unique_for_overwrite<uint16_t[]>(capacity);
        std::copy(data_.get(), data_.get() + size_, data.get());
        data_ = std::move(data);
        capacity_ = capacity;
    }
    return data_.get() + size_;
}

namespace {

// The symbols of one Huffman-coded block, appended at `out`.
class CodedBlock {
public:
    CodedBlock(BitReader& in, Symbols& symbols, std::size_t& lowestWindowIndex)
        : in_(in), symbols_(symbols), lowestWindowIndex_(lowestWindowIndex) {}

    BlockEnd decode(const Huffman& literals, const Huffman& distances);

private:
    BlockEnd decodeWith(BitReader& in, const Huffman& literals, const Huffman& distances);

    // Room for one more match, with slack for copies eight symbols at a time.
    static constexpr std::size_t kRoom = kMaxMatch + 8;

    BitReader& in_;
    Symbols& symbols_;
    std::size_t& lowestWindowIndex_;
};

// The reader is copied in and out: a local one stays in registers, where
// the caller's, written through a reference, went to memory every symbol.
BlockEnd CodedBlock::decode(const Huffman& literals, const Huffman& distances) {
    BitReader in = in_;
    const BlockEnd end = decodeWith(in, literals, distances);
    // Copied back after a failure too, since BlockDecoder::decode compares the position with the
    // data's end.
    in_ = in;
    return end;
}

BlockEnd CodedBlock::decodeWith(BitReader& in, const Huffman& literals, const Huffman& distances) {
    constexpr std::size_t kGrowth = std::size_t{1} << 16;
    uint16_t* out = symbols_.room(kGrowth);
    uint16_t* limit = out + kGrowth; // room is asked for again before it
    for (;;) {
        if (in.loadedPastEnd())
            return BlockEnd::OutOfData;
        in.refill();
        // One turn can write a literal and a match of 258, whose copy in eights reaches 264: 265
        // symbols in all, within the 266 of kRoom.
        if (static_cast<std::size_t>(limit - out) < kRoom) {
            symbols_.resize(static_cast<std::size_t>(out - symbols_.data()));
            out = symbols_.room(kGrowth);
            limit = out + kGrowth;
        }
        unsigned length = 0;
        unsigned symbol = literals.decode(in.peek(), length);
        in.drop(length);
        if (symbol < 256) {
            // A second code fits in the bits at hand; a match after it
            // needs them refilled.
            *out++ = static_cast<uint16_t>(symbol);
            symbol = literals.decode(in.peek(), length);
            in.drop(length);
            if (symbol < 256) {
                *out++ = static_cast<uint16_t>(symbol);
                continue;
            }
            // From one refill, a literal and a match could need 15 + 15 + 5 + 15 + 13 = 63 bits; a
            // match alone needs at most 48. No check precedes this load: next_ is at most seven
            // bytes past the end, so it reaches 15 past, within kPadding.
            in.refill();
        }
        if (symbol == kEndOfBlock)
            break;
        symbol -= 257;
        if (symbol >= kLengthSymbols)
            return BlockEnd::Invalid;
        // Symbol 266 is index 9 here: base 13 and one extra bit, a length of 13 or 14. Distances
        // work alike: symbol 10 with extra bits worth 6 is 33 + 6 = 39.
        const std::size_t matchLength = kLengthBase[symbol] + in.take(kLengthExtra[symbol]);
        const unsigned distanceSymbol = distances.decode(in.peek(), length);
        in.drop(length);
        if (distanceSymbol >= kMaxDistanceSymbols)
            return BlockEnd::Invalid;
        const std::size_t distance =
            kDistanceBase[distanceSymbol] + in.take(kDistanceExtra[distanceSymbol]);

        const uint16_t* begin = symbols_.data();
        const auto done = static_cast<std::size_t>(out - begin);
        std::size_t left = matchLength;
        if (distance > done) { // from the window before the first symbol
            // With 10 symbols done, a match of length 8 at distance 15 starts 5 before the first:
            // index is 32763, references 33019 to 33023 are written, and the 3 left come from the
            // first symbol on. Distances reach 32768 at most, so index cannot fall below 0.
            const std::size_t index = kWindowSize - (distance - done);
            const std::size_t fromWindow = std::min(left, distance - done);
            // Later matches may copy these references as they are; their indexes are already
            // accounted for here.
            lowestWindowIndex_ = std::min(lowestWindowIndex_, index);
            for (std::size_t k = 0; k < fromWindow; ++k)
                *out++ = static_cast<uint16_t>(kWindowRef + index + k);
            left -= fromWindow;
        }
        const uint16_t* from = out - distance;
        if (distance >= 8) {
            // Eight (or four) at a time: each read were written before, and
            // the few written past the match's end are overwritten next.
            for (std::size_t k = 0; k < left; k += 8)
                std::memcpy(out + k, from + k, 8 * sizeof(uint16_t));
            out += left;
        } else if (distance >= 4) {
            for (std::size_t k = 0; k < left; k += 4)
                std::memcpy(out + k, from + k, 4 * sizeof(uint16_t));
            out += left;
        } else {
            // This close, a wider copy would read places not yet written. One by one, each symbol
            // may come from one just copied: distance 1 repeats the last symbol.
            for (std::size_t k = 0; k < left; ++k)
                out[k] = from[k];
            out += left;
        }
    }
    symbols_.resize(static_cast<std::size_t>(out - symbols_.data()));
    return BlockEnd::Ended;
}

} // namespace

BlockEnd BlockDecoder::decode(uint64_t bit, Symbols& out, uint64_t* endBit) {
    const std::size_t before = out.size();
    const std::size_t lowestBefore = lowestWindowIndex_;
    BitReader in(data_, size_, bit);
    const bool final = in.take(1) != 0;
    const unsigned type = in.take(2);
    // Type 3 enters none of the branches and keeps this value.
    BlockEnd end = BlockEnd::Invalid;
    if (type == 0) {
        // At least 40 bits remain after this step, enough for the two 16-bit fields without a
        // refill.
        in.dropToByte();
        const uint32_t length = in.take(16);
        const uint32_t complement = in.take(16);
        const uint64_t start = in.position() / 8;
        if (length != (~complement & 0xffffu)) {
            end = BlockEnd::Invalid;
        } else if (start + length > size_) {
            end = BlockEnd::OutOfData;
        } else {
            uint16_t* o = out.room(length);
            std::copy(data_ + start, data_ + start + length, o);
            out.resize(before + length);
            in.seek((start + length) * 8);
            end = BlockEnd::Ended;
        }
    } else if (type == 1) {
        end = CodedBlock(in, out, lowestWindowIndex_).decode(Fixed().literals, Fixed().distances);
    } else if (type == 2) {
        Huffman literals;
        Huffman distances;
        end = ReadCodes(in, literals, distances);
        if (end == BlockEnd::Ended)
            end = CodedBlock(in, out, lowestWindowIndex_).decode(literals, distances);
    }
    // Bits read past the data's end are not the data's.
    if (in.position() > uint64_t{size_} * 8)
        end = BlockEnd::OutOfData;
    // A block can add symbols and lower the window index before it fails. Both are put back, so
    // that a refused block does not make SymbolBytes::knows ask for window bytes nobody refers to.
    if (end != BlockEnd::Ended) {
        out.resize(before);
        lowestWindowIndex_ = lowestBefore;
        return end;
    }
    *endBit = in.position();
    return final ? BlockEnd::Final : BlockEnd::Ended;
}

uint64_t FindBlockStart(const uint8_t* data, std::size_t size, uint64_t from, uint64_t to) {
    to = std::min(to, uint64_t{size} * 8);
    Huffman literals;
    Huffman distances;
    for (uint64_t bit = from; bit < to; ++bit) {
        // Most positions fail on their first bits: not the last block,
        // dynamic, at most 286 and 30 codes, a complete code-length code.
        const uint64_t head = Load64(data + bit / 8) >> (bit % 8);
        // The low three bits are 0 for "not last" and then type 2, together 4. The counts are
        // stored less 257 and less 1, so 29 is the highest value for both: 286 and 30.
        if ((head & 7) != 4 || ((head >> 3) & 31) > 29 || ((head >> 8) & 31) > 29)
            continue;
        const unsigned nCodeLengths = static_cast<unsigned>((head >> 13) & 15) + 4;
        const uint64_t lengthsAt = bit + 17;
        // The 19 lengths of 3 bits take up to 57 bits, just what a load keeps after a shift by 7;
        // head may have only 40 left beyond the counts.
        const uint64_t codeLengths = Load64(data + lengthsAt / 8) >> (lengthsAt % 8);
        // A code of length L takes 128 >> L of 128 shares: lengths 1, 2, 2 give 64 + 32 + 32 =
        // 128. This is build's completeness test without its tables.
        unsigned kraft = 0;
        for (unsigned i = 0; i < nCodeLengths; ++i) {
            const unsigned length = (codeLengths >> (3 * i)) & 7;
            if (length != 0)
                kraft += 128u >> length;
        }
        if (kraft != 128)
            continue;
        BitReader in(data, size, bit + 3);
        // Only the header is tried, so a bit found is a likely start; whether the block decodes
        // shows in BlockDecoder::decode.
        if (ReadCodes(in, literals, distances) == BlockEnd::Ended &&
            in.position() <= uint64_t{size} * 8)
            return bit;
    }
    return to;
}

void SymbolBytes::setWindow(const uint8_t* window, std::size_t size) {
    // The window is laid against the end of the table: 100 bytes take the window indexes 32668 to
    // 32767. Entries below those hold no output of this window, so knows should be asked about the
    // lowest index before resolve.
    size_ = std::min(size, kWindowSize);
    for (unsigned b = 0; b < 256; ++b)
        bytes_[b] = static_cast<uint8_t>(b);
    if (size_ > 0)
        std::memcpy(bytes_ + kWindowRef + kWindowSize - size_, window + size - size_, size_);
}

void SymbolBytes::resolve(const uint16_t* symbols, std::size_t n, uint8_t* out) const {
    // One table serves bytes and references without a branch: 65 gives 65, and 33019 the window
    // byte at index 32763. Symbols must be below kWindowRef + kWindowSize.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = bytes_[symbols[i]];
}

} // namespace deflate_blocks
