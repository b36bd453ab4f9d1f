#include <gtest/gtest.h>

#include "input/compressed_input.h"
#include "input/decompress_ahead.h"
#include "input/gzip_source.h"
#include "input/zip_source.h"
#include "support/compressed_fixtures.h"

namespace {

constexpr std::size_t kPiece = CompressedInput::kPieceSize;

// The optional header fields, all four, with the header's own CRC-16.
std::string MemberWithEveryField(std::string_view text) {
    const std::string fields = std::string("\x04\0AB\0\0", 6) + "month.csv" + '\0' + "hi" + '\0';
    const std::string header = std::string("\x1f\x8b\x08\x1e\0\0\0\0\0\x03", 10) + fields;
    const std::string member = GzipMember(text, 0x1e, fields);
    return header + Le16(Crc32(header) & 0xffff) + member.substr(header.size());
}

ReadResult ReadGzip(const std::string& bytes, std::size_t piece, std::size_t readSize) {
    MemorySource file(bytes);
    GzipSource gzip(file, piece);
    return ReadAll(gzip, readSize);
}

// As the import reads it: inflated on a thread of its own, the CRC-32
// checked by the reader.
ReadResult ReadGzipAhead(const std::string& bytes, std::size_t piece, std::size_t readSize) {
    MemorySource file(bytes);
    DecompressAhead ahead(std::make_unique<GzipSource>(file, piece));
    return ReadAll(ahead, readSize);
}

} // namespace

// Members end inside the inflater's read-ahead, which belongs to the trailer
// and may have come from an earlier piece of the file; with 1-byte output
// reads, every stream ends in a call of its own.
TEST(GzipSourceTest, GivesEveryMemberWhateverThePiecesAndReads) {
    std::string bytes;
    std::string text;
    for (int i = 0; i < 24; ++i) {
        const std::string lines = ArchiveLines(i % 5 == 0 ? 0 : 3 * i + 1, 100 * i);
        bytes += i == 3 ? MemberWithEveryField(lines) : GzipMember(lines);
        text += lines;
    }
    const struct {
        std::size_t piece, readSize;
    } cases[] = {{1, 1}, {1, 4096}, {3, 1}, {7, 333}, {kPiece, 1}, {kPiece, 1 << 20}};
    for (const auto& c : cases) {
        const ReadResult got = ReadGzip(bytes, c.piece, c.readSize);
        EXPECT_EQ(got.error, "") << c.piece << " " << c.readSize;
        EXPECT_TRUE(got.text == text) << c.piece << " " << c.readSize;
    }
}

TEST(GzipSourceTest, RefusesDamagedMembersAfterTheBytesBeforeThem) {
    const std::string text = ArchiveLines(200);
    const std::string good = GzipMember(text);
    const auto changed = [](std::string bytes, std::size_t at, char value) {
        bytes[at] = value;
        return bytes;
    };
    const auto flipped = [](std::string bytes, std::size_t at) {
        bytes[at] ^= 0x55;
        return bytes;
    };
    const std::string everyField = MemberWithEveryField(text);
    // A member that fills the inflater's piece exactly: its check comes
    // with the next piece.
    const std::string onePiece(DecompressAhead::kPieceSize, 'x');
    const std::string onePieceMember = GzipMember(onePiece);
    const std::string badOnePiece = flipped(onePieceMember, onePieceMember.size() - 6);
    const std::string damaged = kCompressedDataDamaged;
    const std::string early = kCompressedDataEndsEarly;
    // What comes before the failure, and how much of it lies in members
    // whose checks passed: only those stand once the data failed.
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
        std::size_t verified;
        std::string error;
    } cases[] = {
        {"reserved flag 0x20", changed(good, 3, '\x20'), "", 0, damaged},
        {"reserved flag 0x40", changed(good, 3, '\x40'), "", 0, damaged},
        {"reserved flag 0x80", good + changed(good, 3, '\x80'), text, text.size(), damaged},
        {"method 7", changed(good, 2, '\x07'), "", 0, damaged},
        {"wrong second id byte", changed(good, 1, '\x8c'), "", 0, damaged},
        {"wrong header CRC", flipped(everyField, 29), "", 0, damaged},
        {"name without its end", std::string("\x1f\x8b\x08\x08\0\0\0\0\0\x03name", 14), "", 0,
         early},
        {"wrong CRC-32", flipped(good, good.size() - 8), text, 0, damaged},
        {"wrong CRC-32 of the first member", flipped(good, good.size() - 5) + good, text, 0,
         damaged},
        {"wrong CRC-32 of the third member", good + good + flipped(good, good.size() - 7),
         text + text + text, 2 * text.size(), damaged},
        {"wrong CRC-32 of a piece's member", badOnePiece + good, onePiece, 0, damaged},
        {"wrong length", flipped(good, good.size() - 1), text, 0, damaged},
        {"wrong length of the second member", good + flipped(good, good.size() - 1), text + text,
         text.size(), damaged},
        {"junk after the member", good + "junk", text, text.size(), damaged},
        {"cut in the trailer", good.substr(0, good.size() - 3), text, 0, early},
        {"cut in the second member", good + good.substr(0, good.size() / 2), "", text.size(),
         early},
    };
    for (const auto& c : cases)
        for (const std::size_t piece : {std::size_t{1}, kPiece})
            for (const auto read : {ReadGzip, ReadGzipAhead}) {
                const ReadResult got = read(c.bytes, piece, 1 << 20);
                const bool ahead = read == ReadGzipAhead;
                SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece) +
                             ", ahead " + std::to_string(ahead));
                EXPECT_EQ(got.error, c.error);
                if (c.text.empty() && c.verified > 0) { // cut: some of the member's text
                    EXPECT_TRUE((text + text).starts_with(got.text));
                    EXPECT_GE(got.text.size(), text.size());
                } else {
                    EXPECT_TRUE(got.text == c.text);
                }
                EXPECT_EQ(got.verified, c.verified);
            }
}

// A read error of the file is damage in what it stops: everything inflated
// from the bytes before it is handed out first, as where the data is cut.
TEST(CompressedReadersTest, AReadErrorComesAfterEverythingInflatedBeforeIt) {
    const std::string text = ArchiveLines(40000);
    const ZipMember member{"month.csv", text};
    const std::string archives[] = {GzipMember(text),
                                    ZipLocalHeader(member) + ZipData(member) + ZipCentral()};
    for (const std::string& archive : archives) {
        const bool gzip = archive[0] == '\x1f';
        const auto read = [&](MemorySource& file) {
            if (gzip) {
                GzipSource source(file);
                return ReadAll(source, 1 << 20);
            }
            ZipSource source(file);
            return ReadAll(source, 1 << 20);
        };
        for (const std::size_t at :
             {archive.size() / 3, archive.size() / 2, archive.size() - 100}) {
            MemorySource failing(archive);
            failing.failAt = at;
            MemorySource cut(archive.substr(0, at));
            const ReadResult got = read(failing);
            const ReadResult expected = read(cut);
            EXPECT_EQ(got.error, "I/O error 5") << gzip << " " << at;
            EXPECT_EQ(expected.error, kCompressedDataEndsEarly) << gzip << " " << at;
            EXPECT_EQ(got.text.size(), expected.text.size()) << gzip << " " << at;
            EXPECT_TRUE(text.starts_with(got.text)) << gzip << " " << at;
        }
    }
}
