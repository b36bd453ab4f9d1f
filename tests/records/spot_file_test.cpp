#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>

#include "records/spot_file.h"
#include "support/error_message.h"
#include "support/temp_dir.h"
#include "support/test_records.h"

namespace {

std::string bytesOf(const SpotRecord& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

void writeRecords(const std::string& path, int count) {
    SpotFileWriter writer = SpotFileWriter::create(path);
    for (int i = 0; i < count; ++i)
        writer.write(MakeRecord(static_cast<int8_t>(i % 31 + 1), static_cast<int8_t>(i % 24),
                                "EM89bt", "JN18", static_cast<int8_t>(i), 37, 14));
    writer.close();
}

} // namespace

TEST(SpotFileTest, RecordsRoundTripByteForByte) {
    TempDir dir;
    SpotRecord first = MakeRecord(1, 0, "EM89bt", "JO62", -21, 37, static_cast<int8_t>(144));
    SpotRecord second = first;
    second.rxLoc.length = 4; // JN18 over EM89bt leaves the bytes "bt" behind
    std::memcpy(second.rxLoc.chars, "JN18", 4);
    {
        SpotFileWriter writer = SpotFileWriter::create(dir.file("spotlane.dat"));
        writer.write(first);
        writer.write(second);
        writer.close();
    }
    EXPECT_EQ(dir.read("spotlane.dat"), bytesOf(first) + bytesOf(second));
    EXPECT_EQ(dir.read("spotlane.dat").substr(21, 7), std::string("\x04JN18bt", 7));

    SpotFileReader reader = SpotFileReader::open(dir.file("spotlane.dat"));
    SpotRecord r{};
    reader.read(r);
    EXPECT_EQ(bytesOf(r), bytesOf(first));
    EXPECT_EQ(r.band, -112);
    EXPECT_EQ(r.snr, -21);
    EXPECT_FALSE(reader.atEnd());
    reader.read(r);
    EXPECT_EQ(r.rxLoc.text(), "JN18");
    EXPECT_TRUE(reader.atEnd());
}

// Records reach the file in the order given, however they are handed over
// (one by one, built in place, in runs of any length) and across flushes
// that end in the middle of a piece: several times the writer's buffers in
// all, over an old file being freed meanwhile.
TEST(SpotFileTest, ManyRecordsArriveInOrderHoweverTheyAreHandedOver) {
    constexpr uint32_t kCount = 400000;
    const auto numbered = [](uint32_t i) {
        SpotRecord r = MakeRecord(1, 0, "EM89bt", "JN18", 0, 0, 14);
        std::memcpy(r.rxLoc.chars, &i, sizeof i);
        return r;
    };
    TempDir dir;
    const std::string path = dir.file("spotlane.dat");
    writeRecords(path, 300000);
    {
        SpotFileWriter writer = SpotFileWriter::create(path);
        std::vector<SpotRecord> run;
        uint32_t i = 0;
        while (i < kCount) {
            switch (i % 7) {
            case 0: // a run of up to 20,000 records, not a multiple of anything
                run.clear();
                for (uint32_t n = 1 + i % 20011; n > 0 && i < kCount; --n)
                    run.push_back(numbered(i++));
                writer.write(run.data(), run.size());
                break;
            case 3:
                writer.slot() = numbered(i++);
                writer.append();
                break;
            case 5:
                if (i % 50000 < 7)
                    writer.flush();
                writer.write(numbered(i++));
                break;
            default:
                writer.write(numbered(i++));
            }
        }
        writer.close();
    }
    SpotFileReader reader = SpotFileReader::open(path);
    ASSERT_EQ(reader.fileSize(), uint64_t{kCount} * SPOT_RECORD_SIZE);
    std::vector<SpotRecord> back(kCount);
    ASSERT_EQ(reader.readAt(0, back.data(), kCount), kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(bytesOf(back[i]), bytesOf(numbered(i))) << "record " << i;
}

TEST(SpotFileTest, EmptyFileIsAtEndAndCannotBeRead) {
    TempDir dir;
    dir.write("spotlane.dat", "");
    SpotFileReader reader = SpotFileReader::open(dir.file("spotlane.dat"));
    EXPECT_TRUE(reader.atEnd());
    SpotRecord r{};
    EXPECT_EQ(MessageOf([&] { reader.read(r); }), "Read beyond end of file");
}

TEST(SpotFileTest, PartialLastRecordIsNeitherEndNorReadable) {
    TempDir dir;
    for (int rest = 0; rest <= 18; ++rest) {
        writeRecords(dir.file("spotlane.dat"), 3);
        {
            std::ofstream(dir.file("spotlane.dat"), std::ios::binary | std::ios::app)
                << std::string(static_cast<std::size_t>(rest), 'x');
        }
        SpotFileReader reader = SpotFileReader::open(dir.file("spotlane.dat"));
        SpotRecord r{};
        for (int i = 0; i < 3; ++i)
            reader.read(r);
        EXPECT_EQ(reader.atEnd(), rest == 0) << rest;
        if (rest > 0) {
            EXPECT_EQ(MessageOf([&] { reader.read(r); }), "Read beyond end of file") << rest;
        }
    }
}

TEST(SpotFileTest, ReadsRunsOfRecordsAtTheirPlace) {
    TempDir dir;
    const int count = 65536 * 2 + 7;
    writeRecords(dir.file("spotlane.dat"), count);
    EXPECT_EQ(dir.read("spotlane.dat").size(), count * SPOT_RECORD_SIZE);
    std::ofstream(dir.file("spotlane.dat"), std::ios::binary | std::ios::app) << "partial";
    const SpotFileReader reader = SpotFileReader::open(dir.file("spotlane.dat"));
    std::vector<SpotRecord> run(1000);
    for (const int first : {0, 65530, count - 1000, count - 3, count}) {
        const std::size_t got = reader.readAt(static_cast<uint64_t>(first), run.data(), run.size());
        EXPECT_EQ(got, static_cast<std::size_t>(std::min(1000, count - first))) << first;
        for (std::size_t i = 0; i < got; ++i)
            ASSERT_EQ(run[i].snr, static_cast<int8_t>(first + static_cast<int>(i))) << first;
    }
}

// An old file is replaced by a new one where nothing but the contents tells
// them apart, and emptied in place where something would: a second link, a
// symbolic link. Either way the name ends with the new records only, its mode
// as it was, and nothing else left in the folder. The old file is larger than
// several of the writer's blocks, so that it is freed piece by piece while the
// new one is written, and the rest at the close.
TEST(SpotFileTest, CreateReplacesOrEmptiesAnExistingFile) {
    struct Case {
        const char* name;
        const char* link; // a second name for the file, or none
        bool symbolic;    // that name is a symbolic link, and the one written
        bool replaced;    // a new file under the name written
    } const cases[] = {
        {"only name", nullptr, false, true},
        {"second hard link", "other.dat", false, false},
        {"written through a symbolic link", "target.dat", true, false},
    };
    constexpr int kOld = 200000;
    constexpr int kNew = 70000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string written = dir.file("spotlane.dat");
        const std::string stored = c.symbolic ? dir.file(c.link) : written;
        writeRecords(stored, kOld);
        ASSERT_EQ(chmod(stored.c_str(), 0640), 0);
        if (c.symbolic)
            std::filesystem::create_symlink(stored, written);
        else if (c.link != nullptr)
            std::filesystem::create_hard_link(written, dir.file(c.link));
        struct stat before {};
        ASSERT_EQ(stat(written.c_str(), &before), 0);

        {
            SpotFileWriter writer = SpotFileWriter::create(written);
            EXPECT_EQ(std::filesystem::file_size(written), 0u);
            for (int i = 0; i < kNew; ++i)
                writer.write(MakeRecord(1, 2, "JN18eu", "FN20", 3, 4, 5));
            writer.close();
        }
        struct stat after {};
        ASSERT_EQ(stat(written.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_size, off_t{kNew} * off_t{SPOT_RECORD_SIZE});
        EXPECT_EQ(std::filesystem::is_symlink(written), c.symbolic);
        if (c.link != nullptr) {
            EXPECT_EQ(std::filesystem::file_size(dir.file(c.link)), uint64_t(after.st_size));
        }
        const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()),
                                           std::filesystem::directory_iterator());
        EXPECT_EQ(entries, c.link != nullptr ? 2 : 1);
    }
}

TEST(SpotFileTest, RecordsWrittenBeforeAFailureAreInTheFile) {
    TempDir dir;
    {
        SpotFileWriter writer = SpotFileWriter::create(dir.file("spotlane.dat"));
        writer.write(MakeRecord(1, 1, "EM89bt", "JN18eu", 0, 0, 14));
        writer.write(MakeRecord(2, 2, "EM89bt", "JN18eu", 0, 0, 14));
        // No close: the command ends with an error and the writer unwinds.
    }
    EXPECT_EQ(dir.read("spotlane.dat").size(), 2 * SPOT_RECORD_SIZE);
}

TEST(SpotFileTest, FailuresCarryTheFileMessages) {
    TempDir dir;
    EXPECT_EQ(MessageOf([&] { SpotFileReader::open(dir.file("spotlane.dat")); }), "File not found");
    EXPECT_FALSE(std::filesystem::exists(dir.file("spotlane.dat")));
    EXPECT_EQ(MessageOf([&] { SpotFileReader::open(dir.file("missing/spotlane.dat")); }),
              "Invalid filename");
    std::filesystem::create_directory(dir.file("spotlane.dat"));
    EXPECT_EQ(MessageOf([&] { SpotFileReader::open(dir.file("spotlane.dat")); }),
              "File access denied");
    EXPECT_EQ(MessageOf([&] { SpotFileWriter::create(dir.file("spotlane.dat")); }),
              "File access denied");
    EXPECT_EQ(MessageOf([&] {
                  SpotFileWriter writer = SpotFileWriter::create("/dev/full");
                  writer.write(MakeRecord(1, 1, "EM89bt", "JN18eu", 0, 0, 14));
                  writer.close();
              }),
              "Disk full");
}
