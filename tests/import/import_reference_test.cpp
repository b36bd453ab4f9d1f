// The import against the plainest reading of its rules, on random archives
// full of awkward lines: every record byte and every error must agree.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/convert.h"
#include "core/errors.h"
#include "core/thread_priority.h"
#include "import/archive_shape.h"
#include "import/csv_import.h"
#include "import/spot_time.h"
#include "support/compressed_fixtures.h"
#include "support/temp_dir.h"

namespace {

struct Outcome {
    std::string records; // the record file's bytes
    std::string error;   // the message, empty when the import succeeded
    std::string buffer;  // the record buffer's bytes afterwards
};

std::string bytesOf(const SpotRecord& record) {
    return {reinterpret_cast<const char*>(&record), sizeof record};
}

void storeLocator(const std::string& field, SpotLocator& loc) {
    const std::size_t n = std::min<std::size_t>(field.size(), 6);
    std::memcpy(loc.chars, field.data(), n);
    loc.length = static_cast<uint8_t>(n);
}

int8_t lowByte(int32_t v) {
    return static_cast<int8_t>(static_cast<uint8_t>(v & 0xFF));
}

// Whole lines (a line feed ends one, carriage returns vanish, a last line
// without a line feed counts), then up to 13 fields cut off the front, the
// rest of the line cut to 999 characters after each; a record that no time
// has dated yet is dated 1970-01-01 00:00.
Outcome referenceImport(const std::string& csv, SpotRecord record) {
    Outcome out;
    std::size_t start = 0;
    while (start < csv.size()) {
        std::size_t end = csv.find('\n', start);
        if (end == std::string::npos)
            end = csv.size();
        std::string line;
        for (std::size_t i = start; i < end; ++i)
            if (csv[i] != '\r')
                line.push_back(csv[i]);
        start = end + 1;
        try {
            for (int i = 1; i <= 13; ++i) {
                const std::size_t comma = line.find(',');
                if (comma == std::string::npos)
                    break;
                const std::string field = line.substr(0, comma);
                if (i == 2) {
                    const SpotDayHour t = SpotTimeToDayHour(TextToRealLoose(field));
                    record.day = t.day;
                    record.hour = t.hour;
                } else if (i == 4) {
                    storeLocator(field, record.rxLoc);
                } else if (i == 8) {
                    storeLocator(field, record.txLoc);
                } else if (i == 5) {
                    record.snr = lowByte(TextToInt(field));
                } else if (i == 9) {
                    record.txDbm = lowByte(TextToInt(field));
                } else if (i == 13) {
                    record.band = lowByte(TextToInt(field));
                }
                line = line.substr(comma + 1, 999);
            }
        } catch (const AppError& e) {
            out.error = e.message();
            out.buffer = bytesOf(record);
            return out;
        }
        if (record.day < 1 || record.day > 31 || record.hour < 0 || record.hour > 23) {
            record.day = 1; // never dated yet: the epoch
            record.hour = 0;
        }
        out.records += bytesOf(record);
    }
    out.buffer = bytesOf(record);
    return out;
}

// The import command, and beside it the conversion in smaller chunks, so
// that lines, their fields and failures meet chunk edges everywhere.
constexpr std::size_t kChunkSizes[] = {0 /* the command's own */, 1000, 65536};

// The same bytes as a source that can only be read one piece after another,
// as a pipe or a decompressor is: the file read at offsets by every thread
// at once, and the reading in order, must agree.
class InOrderOnly final : public ByteSource {
public:
    explicit InOrderOnly(ByteSource& source) : source_(source) {}
    std::size_t readSome(void* data, std::size_t size) override {
        return source_.readSome(data, size);
    }

private:
    ByteSource& source_;
};

Outcome realImport(const std::string& csv, SpotRecord record, std::size_t chunkSize,
                   bool inOrder = false) {
    TempDir dir;
    const std::string path = dir.write("month.csv", csv);
    NullProgress progress;
    Outcome out;
    try {
        if (chunkSize == 0) {
            BigReadln reader;
            RunImport(path, dir.path(), record, reader, progress);
        } else {
            FileHandle file = FileHandle::open(path, O_RDONLY);
            FileSource fileSource(file);
            InOrderOnly inOrderSource(fileSource);
            ByteSource& source = inOrder ? static_cast<ByteSource&>(inOrderSource) : fileSource;
            SpotFileWriter writer = SpotFileWriter::create(dir.file(kSpotFileName));
            ConvertCsv(source, writer, record, progress, nullptr, chunkSize);
            writer.close();
        }
    } catch (const AppError& e) {
        out.error = e.message();
    }
    out.records = dir.read(kSpotFileName);
    out.buffer = bytesOf(record);
    return out;
}

// Random archives: mostly well-formed lines, with every kind of oddity mixed
// in, long enough to cross many 16384-byte blocks. The first line is of the
// archive's shape, as the import command wants it.
class ArchiveMaker {
public:
    explicit ArchiveMaker(unsigned seed) : random_(seed) {}

    std::string archive(int lines, bool withErrors) {
        std::string csv;
        do
            csv = line(false);
        while (csv.size() > 1000 || !HasArchiveShape(csv.substr(0, csv.find('\n'))));
        for (int i = 1; i < lines; ++i)
            csv += line(withErrors);
        if (pick(0, 3) == 0 && !csv.empty())
            csv.pop_back(); // no line feed after the last line
        return csv;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    template <std::size_t N> const char* from(const char* const (&pool)[N]) {
        return pool[pick(0, static_cast<int>(N) - 1)];
    }

    std::string field(int number, bool withErrors) {
        static const char* const times[] = {
            "1583024400",      "1583024460", "1583028000", "1583031599",
            "1609459199",      "1609459200", "",           "1.5e9",
            " 1583024400",     "12.5x",      "-60 ",       "1e300",
            "1609459199.9996", "0"};
        static const char* const locators[] = {"FN42ab", "JO62",   "EM89bt12", "",      "a",
                                               "JN18eu", "io91WM", "EM8",      "RR99xx"};
        static const char* const numbers[] = {
            "-21",         "37",   "14", "+5", "0x10",     "$FF",      " 7",        "144",
            "-2147483648", "1296", "0",  "7",  "00000007", "99999999", "-12345678", "123456789"};
        static const char* const bad[] = {"abc", "7 ", "", "1.5", "99999999999", "9:", "/5", "1 2"};
        switch (number) {
        case 1:
            return pick(0, 30) == 0 ? std::string(static_cast<std::size_t>(pick(0, 20000)), '9')
                                    : std::to_string(pick(0, 1 << 30));
        case 2:
            return from(times);
        case 4:
        case 8:
            return from(locators);
        case 5:
        case 9:
        case 13:
            return withErrors && pick(0, 400) == 0 ? from(bad) : from(numbers);
        default:
            return pick(0, 40) == 0 ? std::string(static_cast<std::size_t>(pick(0, 1200)), 'x')
                                    : "f" + std::to_string(number);
        }
    }

    std::string line(bool withErrors) {
        const int fields = pick(0, 10) < 8 ? 15 : pick(0, 16);
        std::string text;
        for (int f = 1; f <= fields; ++f) {
            text += field(f, withErrors);
            if (f < fields || pick(0, 3) == 0)
                text += ',';
        }
        if (pick(0, 20) == 0 && !text.empty())
            text.insert(static_cast<std::size_t>(pick(0, static_cast<int>(text.size()))), "\r");
        text += pick(0, 4) == 0 ? "\r\n" : "\n";
        return text;
    }

    std::mt19937 random_;
};

} // namespace

TEST(ImportReferenceTest, RandomArchivesGiveTheSameRecords) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const std::string csv = ArchiveMaker(seed).archive(3000, false);
        SpotRecord start{};
        std::memset(&start, static_cast<int>(seed * 7), sizeof start); // tails of short locators
        const Outcome expected = referenceImport(csv, start);
        for (const std::size_t chunkSize : kChunkSizes)
            for (const bool inOrder : {false, true}) {
                if (chunkSize == 0 && inOrder)
                    continue; // the command reads its file as it can
                const Outcome actual = realImport(csv, start, chunkSize, inOrder);
                const std::string where = "seed " + std::to_string(seed) + ", chunk " +
                                          std::to_string(chunkSize) + (inOrder ? ", in order" : "");
                ASSERT_EQ(actual.error, expected.error) << where;
                ASSERT_EQ(actual.records.size(), expected.records.size()) << where;
                ASSERT_TRUE(actual.records == expected.records) << where;
                ASSERT_TRUE(actual.buffer == expected.buffer) << where;
            }
    }
}

TEST(ImportReferenceTest, RandomArchivesFailAtTheSameLine) {
    int failures = 0;
    for (unsigned seed = 100; seed < 112; ++seed) {
        const std::string csv = ArchiveMaker(seed).archive(3000, true);
        const Outcome expected = referenceImport(csv, SpotRecord{});
        for (const std::size_t chunkSize : kChunkSizes)
            for (const bool inOrder : {false, true}) {
                if (chunkSize == 0 && inOrder)
                    continue;
                const Outcome actual = realImport(csv, SpotRecord{}, chunkSize, inOrder);
                const std::string where = "seed " + std::to_string(seed) + ", chunk " +
                                          std::to_string(chunkSize) + (inOrder ? ", in order" : "");
                ASSERT_EQ(actual.error, expected.error) << where;
                ASSERT_TRUE(actual.records == expected.records) << where;
                ASSERT_TRUE(actual.buffer == expected.buffer) << where;
            }
        failures += expected.error.empty() ? 0 : 1;
    }
    EXPECT_GT(failures, 6); // the archives do exercise the error path
}

// A read that fails keeps the records of the lines that ended before it, the
// line it cut lost, whether the file is read at offsets by every thread at
// once (where a later chunk may be read, and fail, first) or in order.
TEST(ImportReferenceTest, AReadFailureKeepsTheLinesBeforeIt) {
    const std::string csv = ArchiveMaker(400).archive(3000, false);
    std::mt19937 random(400);
    for (int round = 0; round < 12; ++round) {
        const std::size_t failAt =
            std::uniform_int_distribution<std::size_t>(0, csv.size() - 1)(random);
        const std::size_t kept = failAt == 0 ? 0 : csv.rfind('\n', failAt - 1) + 1;
        const Outcome expected = referenceImport(csv.substr(0, kept), SpotRecord{});
        for (const bool rewindable : {true, false}) {
            TempDir dir;
            MemorySource source(csv, 777);
            source.failAt = failAt;
            source.rewindable = rewindable;
            NullProgress progress;
            SpotRecord record{};
            std::string error;
            {
                SpotFileWriter writer = SpotFileWriter::create(dir.file(kSpotFileName));
                try {
                    ConvertCsv(source, writer, record, progress, nullptr, 1000);
                } catch (const AppError& e) {
                    error = e.message();
                }
            }
            const std::string where =
                "failing at " + std::to_string(failAt) + (rewindable ? ", at offsets" : "");
            ASSERT_EQ(error, "I/O error 5") << where;
            ASSERT_TRUE(dir.read(kSpotFileName) == expected.records) << where;
            ASSERT_TRUE(bytesOf(record) == expected.buffer) << where;
        }
    }
}

// A source that notes the priority of the helper reading it, and a progress
// sink that holds the calling thread at its first call until the helper has
// read a chunk: while it is held there it reads none itself, so the helper's
// chunk is certain, however the system schedules the two threads.
class PriorityWatch final : public ByteSource, public ProgressSink {
public:
    PriorityWatch(FileSource& file, bool producedAhead)
        : file_(file), producedAhead_(producedAhead) {}
    std::size_t readSome(void* data, std::size_t size) override {
        // The import's threads read one after another, never at once.
        if (std::this_thread::get_id() != caller_) {
            const std::lock_guard lock(mutex_);
            helperNice_ = ThreadNiceValue();
            helperRead_.notify_all();
        }
        return file_.readSome(data, size);
    }
    bool producedAhead() const override { return producedAhead_; }

    void showProgress(std::string_view) override {
        std::unique_lock lock(mutex_);
        // Generous: only a helper that never reads waits it out.
        helperRead_.wait_for(lock, std::chrono::seconds(60),
                             [this] { return helperNice_.has_value(); });
    }
    void processEvents() override {}

    // The helper's priority at its last read, once ConvertCsv has returned.
    std::optional<int> helperNice() {
        const std::lock_guard lock(mutex_);
        return helperNice_;
    }

private:
    FileSource& file_;
    bool producedAhead_;
    std::thread::id caller_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable helperRead_;
    std::optional<int> helperNice_;
};

// Pins the calling thread, and the threads it starts, to the first `count`
// of its cores while it lives.
class PinnedToCores {
public:
    explicit PinnedToCores(int count) {
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, pinned = 0; cpu < CPU_SETSIZE && pinned < count; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &fewer);
                ++pinned;
            }
        sched_setaffinity(0, sizeof fewer, &fewer);
    }
    PinnedToCores(const PinnedToCores&) = delete;
    PinnedToCores& operator=(const PinnedToCores&) = delete;
    ~PinnedToCores() { sched_setaffinity(0, sizeof before_, &before_); }

private:
    cpu_set_t before_;
};

// The helper gives way to a thread that produces the data where the cores
// are few, and only then; the calling thread, which may go on to other work,
// keeps its priority. With cores to spare the helper keeps its own too. The
// first progress comes after a third of the data: chunks are left then.
TEST(ImportReferenceTest, TheHelperGivesWayOnlyToAThreadProducingTheData) {
    const int before = ThreadNiceValue();
    if (before >= 19)
        GTEST_SKIP() << "the tests run at the lowest priority already";
    const std::string csv = ArchiveMaker(300).archive(3000, false);
    const bool manyCores = UsableCores() >= 8;
    for (const bool producedAhead : {false, true})
        for (const bool fewCores : {true, false}) {
            if (!fewCores && !manyCores)
                continue; // no cores to spare here
            TempDir dir;
            FileHandle file = FileHandle::open(dir.write("month.csv", csv), O_RDONLY);
            FileSource plain(file);
            PriorityWatch source(plain, producedAhead);
            SpotRecord record{};
            SpotFileWriter writer = SpotFileWriter::create(dir.file(kSpotFileName));
            {
                std::optional<PinnedToCores> pinned;
                if (fewCores)
                    pinned.emplace(2);
                ConvertCsv(source, writer, record, source, nullptr, 1000);
            }
            writer.close();
            const std::optional<int> helperNice = source.helperNice();
            const std::string where = std::string(producedAhead ? "produced ahead" : "plain") +
                                      (fewCores ? ", two cores" : ", many cores");
            ASSERT_TRUE(helperNice.has_value()) << "the helper read no chunk; " << where;
            EXPECT_EQ(*helperNice, producedAhead && fewCores ? 19 : before) << where;
            EXPECT_EQ(ThreadNiceValue(), before) << where;
        }
}

// A source that says now and then that one reader keeps up with it, as a
// decompressor on its own thread does: the helper stops taking chunks and
// starts again, in the middle of the data and of failures.
class NowAndThenBacklogged final : public ByteSource {
public:
    explicit NowAndThenBacklogged(FileSource& file) : file_(file) {}
    std::size_t readSome(void* data, std::size_t size) override {
        return file_.readSome(data, size);
    }
    bool backlogged() const override { return ++asked_ / 3 % 2 == 0; }

private:
    FileSource& file_;
    mutable unsigned asked_ = 0;
};

TEST(ImportReferenceTest, TheHelperJoiningAndLeavingChangesNothing) {
    for (unsigned seed = 200; seed < 206; ++seed) {
        const std::string csv = ArchiveMaker(seed).archive(3000, seed % 2 == 1);
        const Outcome expected = referenceImport(csv, SpotRecord{});
        for (const std::size_t chunkSize : {std::size_t{1000}, std::size_t{4096}}) {
            TempDir dir;
            FileHandle file = FileHandle::open(dir.write("month.csv", csv), O_RDONLY);
            FileSource plain(file);
            NowAndThenBacklogged source(plain);
            NullProgress progress;
            SpotRecord record{};
            std::string error;
            {
                // Left, the writer hands the file every record before the failure.
                SpotFileWriter writer = SpotFileWriter::create(dir.file(kSpotFileName));
                try {
                    ConvertCsv(source, writer, record, progress, nullptr, chunkSize);
                    writer.close();
                } catch (const AppError& e) {
                    error = e.message();
                }
            }
            ASSERT_EQ(error, expected.error) << "seed " << seed << ", chunk " << chunkSize;
            ASSERT_TRUE(dir.read(kSpotFileName) == expected.records)
                << "seed " << seed << ", chunk " << chunkSize;
            ASSERT_TRUE(bytesOf(record) == expected.buffer)
                << "seed " << seed << ", chunk " << chunkSize;
        }
    }
}

// A helper's chunk may be the first to hold lines, and none of them dated:
// its records, and the buffer after them, take the undated start and date it.
// The conversion's own rule: the import command refuses such a first line.
TEST(ImportReferenceTest, FirstLinesInALaterChunkWithoutATime) {
    const std::string csv = std::string(1500, 'x') + "\nno time\n,\n";
    SpotRecord start{};
    std::memset(&start, 0x55, sizeof start); // undated
    const Outcome expected = referenceImport(csv, start);
    for (const std::size_t chunkSize : {std::size_t{1000}, std::size_t{65536}}) {
        const Outcome actual = realImport(csv, start, chunkSize);
        EXPECT_TRUE(actual.records == expected.records) << "chunk " << chunkSize;
        EXPECT_TRUE(actual.buffer == expected.buffer) << "chunk " << chunkSize;
    }
}

// Chunks of very short lines hold more lines than the helper keeps records
// for; the calling thread converts the rest, also where one fails.
TEST(ImportReferenceTest, ChunksOfVeryShortLines) {
    const char* const shortLines[] = {"\n", ",\n", "x\n", ",,\n", "\r\n", ",7,\n"};
    const std::string full = "1,1583028000,r,JO62,-5,b,t,FN42,23,0,1,2,14,x\n";
    for (const bool withError : {false, true}) {
        std::string csv;
        for (int i = 0; i < 20000; ++i)
            csv += i % 37 == 0 ? full : shortLines[i % 6];
        if (withError)
            csv.insert(csv.find('\n', csv.size() * 7 / 10) + 1, "1,2,3,4,abc,\n");
        const Outcome expected = referenceImport(csv, SpotRecord{});
        ASSERT_EQ(expected.error.empty(), !withError);
        for (const std::size_t chunkSize : kChunkSizes) {
            const Outcome actual = realImport(csv, SpotRecord{}, chunkSize);
            EXPECT_EQ(actual.error, expected.error) << "chunk " << chunkSize;
            EXPECT_TRUE(actual.records == expected.records) << "chunk " << chunkSize;
            EXPECT_TRUE(actual.buffer == expected.buffer) << "chunk " << chunkSize;
        }
    }
}
