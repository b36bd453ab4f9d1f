#include "input/zip_source.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include <isa-l/crc.h>

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kDescriptor = 0x08074b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
constexpr uint32_t kZip64EndRecord = 0x06064b50;
constexpr uint16_t kEncrypted = 0x0001;
constexpr uint16_t kHasDescriptor = 0x0008;
constexpr uint16_t kStrongEncryption = 0x0040;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kZip64Field = 0x0001;
constexpr uint32_t kZip64Size = 0xffffffff;

bool IsCsvName(const std::string& name) {
    constexpr std::string_view kSuffix = ".csv";
    if (name.size() < kSuffix.size())
        return false;
    return std::equal(
        kSuffix.begin(), kSuffix.end(), name.end() - kSuffix.size(),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

uint32_t Le32(const uint8_t* b) {
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

uint64_t Le64(const uint8_t* b) {
    return Le32(b) | uint64_t{Le32(b + 4)} << 32;
}

// Whether a record of `length` bytes at the start of the `size` bytes
// ends where the data does or where a header of the archive begins.
bool EndsRecord(const uint8_t* bytes, std::size_t size, std::size_t length) {
    if (size == length)
        return true;
    if (size < length + 4)
        return false;
    const uint32_t next = Le32(bytes + length);
    return next == kLocalHeader || next == kCentralHeader || next == kEndRecord ||
           next == kZip64EndRecord;
}

} // namespace

// A local header's sizes of 0xffffffff stand in its zip64 field, in the
// order size, compressed size.
void ZipSource::readZip64Sizes(Member& member, uint16_t extraLength) {
    while (extraLength >= 4) {
        const uint16_t id = in_.readLe16();
        const uint16_t length = in_.readLe16();
        extraLength = static_cast<uint16_t>(extraLength - 4);
        if (length > extraLength)
            ThrowDamaged();
        extraLength = static_cast<uint16_t>(extraLength - length);
        uint16_t left = length;
        if (id == kZip64Field) {
            member.zip64 = true;
            if (member.size == kZip64Size && left >= 8) {
                member.size = in_.readLe64();
                left = static_cast<uint16_t>(left - 8);
            }
            if (member.compressedSize == kZip64Size && left >= 8) {
                member.compressedSize = in_.readLe64();
                left = static_cast<uint16_t>(left - 8);
            }
        }
        in_.skip(left);
    }
    in_.skip(extraLength);
}

bool ZipSource::nextMember(Member& member) {
    const uint64_t offset = in_.position();
    if (in_.atEnd() || in_.readLe32() != kLocalHeader)
        return false; // the central directory, or the end of the data
    member = Member();
    member.offset = offset;
    in_.skip(2); // version needed
    member.flags = in_.readLe16();
    member.method = in_.readLe16();
    in_.skip(4); // time and date
    member.crc = in_.readLe32();
    member.compressedSize = in_.readLe32();
    member.size = in_.readLe32();
    const uint16_t nameLength = in_.readLe16();
    const uint16_t extraLength = in_.readLe16();
    member.name.resize(nameLength);
    in_.read(member.name.data(), nameLength);
    readZip64Sizes(member, extraLength);
    member.dataStart = in_.position();
    return true;
}

// Moves past a member that is not the one to read: by its size when the
// header gives it, else by inflating it to its end.
void ZipSource::skipMember(const Member& member) {
    if ((member.flags & kHasDescriptor) == 0) {
        in_.skip(member.compressedSize);
        return;
    }
    if (member.method != kDeflated || (member.flags & (kEncrypted | kStrongEncryption)) != 0)
        ThrowUnsupportedZip(); // its end cannot be found
    constexpr std::size_t kScratchSize = std::size_t{64} << 10;
    const auto scratch = std::make_unique_for_overwrite<char[]>(kScratchSize);
    deflate_.reset();
    while (!deflate_.ended())
        deflate_.inflate(in_, scratch.get(), kScratchSize);
    checkEnd(member, deflate_.crc(), deflate_.length());
}

// Takes the first ".csv" member, skipping those before it; without one, goes
// back to the first member.
void ZipSource::findMember() {
    Member member;
    if (!nextMember(member))
        ThrowUnsupportedZip(); // no member at all
    const uint64_t firstOffset = member.offset;
    bool found = IsCsvName(member.name);
    while (!found) {
        skipMember(member);
        if (!nextMember(member))
            break;
        found = IsCsvName(member.name);
    }
    if (!found && (!in_.rewind(firstOffset) || !nextMember(member)))
        ThrowUnsupportedZip(); // a pipe cannot go back to the first member
    member_ = member;
    if ((member_.flags & (kEncrypted | kStrongEncryption)) != 0)
        ThrowUnsupportedZip();
    if (member_.method == kDeflated) {
        deflate_.reset();
        stage_ = Stage::Deflated;
    } else if (member_.method == kStored && (member_.flags & kHasDescriptor) == 0) {
        storedLeft_ = member_.compressedSize;
        storedCrc_ = 0;
        stage_ = Stage::Stored;
    } else {
        ThrowUnsupportedZip(); // another method, or a stored member of unknown size
    }
}

// The descriptor after the data, with or without its signature, holds the
// CRC and both sizes. The sizes are 64-bit for a member with a zip64 field,
// but streaming writers (Go's, Java's) also write 64-bit sizes without one:
// the width taken is the one that a signature or the end of the data
// follows, the member's own where both or neither do.
void ZipSource::checkEnd(const Member& member, uint32_t crc, uint64_t size) {
    const uint64_t compressedSize = in_.position() - member.dataStart;
    uint32_t expectedCrc = member.crc;
    uint64_t expectedCompressed = member.compressedSize;
    uint64_t expectedSize = member.size;
    bool wide = true;
    if ((member.flags & kHasDescriptor) != 0) {
        expectedCrc = in_.readLe32();
        if (expectedCrc == kDescriptor && crc != kDescriptor)
            expectedCrc = in_.readLe32();
        uint8_t sizes[20]; // 64-bit sizes and the next signature
        const std::size_t got = in_.readUpTo(sizes, sizeof sizes);
        const bool narrowFits = EndsRecord(sizes, got, 8);
        const bool wideFits = EndsRecord(sizes, got, 16);
        wide = narrowFits == wideFits ? member.zip64 : wideFits;
        const std::size_t used = wide ? 16 : 8;
        if (got < used)
            ThrowEndsEarly();
        in_.unconsume(got - used);
        expectedCompressed = wide ? Le64(sizes) : Le32(sizes);
        expectedSize = wide ? Le64(sizes + 8) : Le32(sizes + 4);
    }
    const uint64_t mask = wide ? UINT64_MAX : UINT32_MAX;
    if (crc != expectedCrc || (compressedSize & mask) != expectedCompressed ||
        (size & mask) != expectedSize)
        ThrowDamaged();
}

std::size_t ZipSource::readStored(void* data, std::size_t size) {
    if (storedLeft_ == 0)
        return 0;
    const std::size_t available = in_.size();
    if (available == 0)
        ThrowEndsEarly();
    const std::size_t n = static_cast<std::size_t>(
        std::min<uint64_t>({storedLeft_, available, static_cast<uint64_t>(size)}));
    std::memcpy(data, in_.data(), n);
    in_.consume(n);
    storedLeft_ -= n;
    storedCrc_ = crc32_gzip_refl(storedCrc_, static_cast<const unsigned char*>(data), n);
    return n;
}

// The member is checked at the read after its last bytes, so those bytes
// count as read whatever the check finds.
std::size_t ZipSource::produce(void* data, std::size_t size) {
    for (;;) {
        switch (stage_) {
        case Stage::Find:
            findMember();
            break;
        case Stage::Deflated: {
            const std::size_t n = deflate_.inflate(in_, data, size);
            if (deflate_.ended())
                stage_ = Stage::Check;
            if (n > 0)
                return n;
            break;
        }
        case Stage::Stored: {
            const std::size_t n = readStored(data, size);
            if (n > 0)
                return n;
            stage_ = Stage::Check;
            break;
        }
        case Stage::Check:
            if (member_.method == kDeflated) {
                checkEnd(member_, deflate_.crc(), deflate_.length());
                verifiedUpTo(deflate_.length());
            } else {
                checkEnd(member_, storedCrc_, member_.compressedSize);
                verifiedUpTo(member_.compressedSize);
            }
            stage_ = Stage::End;
            break;
        case Stage::End:
            return 0;
        }
    }
}
