/*
 * Turns a run of gzip members into one stream of bytes by stepping through header, body and
 * trailer until the input is used up. produce() makes one attempt through produceFromStage(). When
 * a member that helpers took part in fails, inflateAgainAlone() brings the inflater back to the
 * same output offset for a second attempt. The stage and the running byte count persist between
 * calls, so a read resumes where the last one stopped.
 */
#include "input/gzip_source.h"

#include <algorithm>
#include <memory>

#include <isa-l/crc.h>

#include "core/errors.h"

#include "input/crc_checks.h"

namespace {

constexpr uint8_t kId1 = 0x1f;
constexpr uint8_t kId2 = 0x8b;
constexpr uint8_t kDeflate = 8;
constexpr uint8_t kHeaderCrc = 0x02;
constexpr uint8_t kExtra = 0x04;
constexpr uint8_t kName = 0x08;
constexpr uint8_t kComment = 0x10;
constexpr uint8_t kReservedFlags = 0xe0;

} // namespace

// A header byte, added to the header's CRC.
uint8_t GzipSource::headerByte() {
    const uint8_t b = in_.readByte();
    headerCrc_ = crc32_gzip_refl(headerCrc_, &b, 1);
    return b;
}

void GzipSource::readHeader() {
    headerCrc_ = 0;
    if (headerByte() != kId1 || headerByte() != kId2 || headerByte() != kDeflate)
        ThrowDamaged();
    const uint8_t flags = headerByte();
    if ((flags & kReservedFlags) != 0)
        ThrowDamaged();
    for (int i = 0; i < 6; ++i) // time, extra flags, system
        headerByte();
    if ((flags & kExtra) != 0) {
        const int low = headerByte();
        // Little-endian: bytes 0x05, 0x01 give 5 | 256 = 261 bytes to skip. The low byte is read
        // in its own statement because C++ does not fix the order in which the operands of | are
        // evaluated.
        for (int length = low | headerByte() << 8; length > 0; --length)
            headerByte();
    }
    if ((flags & kName) != 0)
        while (headerByte() != 0) {
        }
    if ((flags & kComment) != 0)
        while (headerByte() != 0) {
        }
    // Read past headerByte(), as the stored CRC does not cover itself.
    if ((flags & kHeaderCrc) != 0 && in_.readLe16() != (headerCrc_ & 0xffff))
        ThrowDamaged();
    memberData_ = in_.position();
    deflate_.reset(in_, crcChecks_ == nullptr);
}

void GzipSource::checkTrailer() {
    const uint32_t crc = in_.readLe32();
    const uint32_t length = in_.readLe32();
    // The trailer holds the length modulo 2^32: a member of 4 GiB + 10 bytes stores 10.
    if (length != static_cast<uint32_t>(deflate_.length()))
        ThrowDamaged();
    if (crcChecks_ != nullptr) {
        // The offset counts the output of all members so far, whereas deflate_.length() restarts
        // with each.
        crcChecks_->expect(produced_, crc);
        return;
    }
    if (crc != deflate_.crc())
        ThrowDamaged();
    verifiedUpTo(produced_);
}

std::size_t GzipSource::produce(void* data, std::size_t size) {
    try {
        return produceFromStage(data, size);
    } catch (const AppError& failure) {
        const bool inMember = stage_ == Stage::Body || stage_ == Stage::Trailer;
        const bool dataFailed = failure.message() == kCompressedDataDamaged ||
                                failure.message() == kCompressedDataEndsEarly;
        // inflateAgainAlone() comes last because it moves the input and resets the inflater.
        if (!inMember || !dataFailed || !deflate_.usedParts() || !inflateAgainAlone())
            throw;
    }
    return produceFromStage(data, size);
}

bool GzipSource::inflateAgainAlone() {
    // Taken before the reset, which sets the length to zero.
    const uint64_t given = deflate_.length();
    if (!in_.rewind(memberData_))
        return false;
    deflate_.reset(in_, false, false);
    constexpr std::size_t kScratchSize = std::size_t{64} << 10;
    const auto scratch = std::make_unique_for_overwrite<char[]>(kScratchSize);
    while (deflate_.length() < given) {
        // Capped to land exactly on the old offset: 100000 bytes given means requests of 65536,
        // then 34464. produced_ stays as it is, having counted them already.
        const auto want =
            static_cast<std::size_t>(std::min<uint64_t>(kScratchSize, given - deflate_.length()));
        if (deflate_.inflate(in_, scratch.get(), want) == 0)
            ThrowDamaged(); // the stream ends before what the helpers gave
    }
    stage_ = deflate_.ended() ? Stage::Trailer : Stage::Body;
    return true;
}

// A member's trailer is checked at the read after its last bytes, so those
// bytes count as read whatever the check finds.
std::size_t GzipSource::produceFromStage(void* data, std::size_t size) {
    for (;;) {
        switch (stage_) {
        case Stage::Header:
            readHeader();
            stage_ = Stage::Body;
            break;
        case Stage::Body: {
            const std::size_t n = deflate_.inflate(in_, data, size);
            produced_ += n;
            if (deflate_.ended())
                stage_ = Stage::Trailer;
            if (n > 0)
                return n;
            // No bytes, as from an empty member: returning 0 would signal the end of all data, so
            // the loop goes on.
            break;
        }
        case Stage::Trailer:
            checkTrailer();
            stage_ = in_.atEnd() ? Stage::End : Stage::Header;
            break;
        case Stage::End:
            return 0;
        }
    }
}
