#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <sys/types.h>

#include "core/file_handle.h"

class CrcChecks;

// The data read at any offset, from any thread, as long as the reader lives:
// whatever becomes of the source it came from (a file closed once it has
// been read to its end, its descriptor's number given to the next file).
class OffsetReader {
public:
    virtual ~OffsetReader() = default;
    // Up to `size` bytes from `offset` bytes after the data's start, fewer
    // only at its end. Read errors throw the file's message.
    virtual std::size_t readAt(uint64_t offset, void* data, std::size_t size) = 0;
};

// Where the import takes the CSV's bytes from: the file itself, or a
// decompressor in front of it. The conversion reads it in large pieces, one
// thread after another (never two at once).
class ByteSource {
public:
    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    virtual ~ByteSource() = default;

    // Up to `size` > 0 bytes into `data`; 0 only at the end of the data.
    // Every failure throws AppError; the bytes handed out before it stand.
    virtual std::size_t readSome(void* data, std::size_t size) = 0;

    // After the conversion failed on a line: reads what is left of the data
    // to check it, and throws the data's own failure if there is one, since
    // the bad line may be the damage's product. A plain file has nothing to
    // check; a compressed one is checked to its end.
    virtual void verifyRest() {}

    // Whether the data is produced faster than one thread reads it, so that
    // a second reader would not wait. A decompressor on a thread of its own
    // says no while it keeps up: that thread then keeps a core to itself.
    virtual bool backlogged() const { return true; }

    // Whether the data is produced on a thread of its own, ahead of its
    // reader (a decompressor): that thread sets the pace of the whole
    // import, so a second reader only helps with what it leaves of the cores.
    virtual bool producedAhead() const { return false; }

    // Bytes from the data's start, of those handed out, that make up whole
    // members of a compressed container whose checks (CRC-32, length)
    // passed: what a failure later on leaves standing. It moves only within
    // a read, to where that read started or into the bytes it gave. Plain
    // data has no checks: 0.
    virtual uint64_t verifiedEnd() const { return 0; }

    // A reader of the data at any offset from its start, for other threads,
    // giving the very bytes readSome gives, or nullptr where the data cannot
    // be read so (a pipe, a decompressor). The data's start is where its
    // first readSome started, whatever has been read since.
    virtual std::unique_ptr<OffsetReader> offsetReader() { return nullptr; }

    // A source that checks its data's CRC-32 leaves the checks to `checks`
    // from now on and says so; nullptr takes them back. Only before the
    // first read. Plain data has none to leave.
    virtual bool leaveCrcChecksTo(CrcChecks* checks) {
        static_cast<void>(checks);
        return false;
    }
};

// Reads from `source` (anything with readSome, as ByteSource has it) into
// `data` until `size` bytes are there or the data ends: a pipe may deliver
// them in many pieces. A failed read is kept in `failure`, the bytes before it
// count. Returns how many bytes there are.
template <class Source>
std::size_t ReadAsFarAsItGoes(Source& source, char* data, std::size_t size,
                              std::exception_ptr& failure) {
    std::size_t filled = 0;
    failure = nullptr;
    try {
        while (filled < size) {
            const std::size_t n = source.readSome(data + filled, size - filled);
            if (n == 0)
                break;
            filled += n;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    return filled;
}

// A ByteSource that may be read again from an earlier place: a zip archive
// without a ".csv" member goes back to its first member.
class RewindableSource : public ByteSource {
public:
    // Reads on from `offset` bytes after the data's start; false when the
    // data cannot be read again (a pipe, a terminal). Read errors as readSome.
    virtual bool rewind(uint64_t offset) = 0;
};

// The open CSV file as a ByteSource. Its first bytes can be looked at before
// the reading starts (a pipe cannot be wound back), and a seekable file can
// be read again from an earlier place.
class FileSource final : public RewindableSource {
public:
    static constexpr std::size_t kPeekSize = 4;

    explicit FileSource(FileHandle& file);

    // The data's first bytes, up to `kPeekSize` (fewer only when the data is
    // shorter), still to be read. Only before the first readSome. A failed
    // read is kept: readSome reports it once the bytes before it are read.
    std::string_view peek();

    std::size_t readSome(void* data, std::size_t size) override;

    bool rewind(uint64_t offset) override;
    // On a descriptor of its own (dup), where the file is seekable.
    std::unique_ptr<OffsetReader> offsetReader() override;

private:
    FileHandle& file_;
    off_t start_; // where the data starts in the file; -1: not seekable
    char head_[kPeekSize] = {};
    std::size_t headBegin_ = 0;
    std::size_t headEnd_ = 0;
    bool peeked_ = false;
    std::exception_ptr failure_; // a read that failed while peeking
};
