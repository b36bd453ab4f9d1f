#include "input/split_inflate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "core/thread_priority.h"

using deflate_blocks::BlockEnd;
using deflate_blocks::kWindowSize;
using Clock = std::chrono::steady_clock;

namespace {

// Until measured: ISA-L inflates about twice as fast as a helper decodes.
constexpr double kFirstSpeedRatio = 2.0;
constexpr uint64_t kMaxLead = 8;
// About what a compressed byte of an archive gives, and the most a part may
// give, or read to find the end of its last block.
constexpr std::size_t kSymbolsPerByte = 4;
constexpr std::size_t kMaxSymbolsPerByte = 6;
constexpr std::size_t kMaxReadParts = 4;

double SecondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

} // namespace

struct SplitInflate::Part {
    enum class State { Free, Searching, Decoding, Decoded, Failed };
    State state = State::Free;
    bool abandoned = false; // the calling thread will not use it: free it when done
    uint64_t index = 0;
    uint64_t start = 0;    // bit of the file where its first block starts, from Decoding on
    uint64_t end = 0;      // bit after its last block, once Decoded
    bool final = false;    // its last block is the stream's
    uint64_t progress = 0; // bit up to which it is decoded
    Clock::time_point began;
    std::size_t lowestWindowIndex = kWindowSize;
    deflate_blocks::Symbols symbols;
    std::vector<uint8_t> compressed;
};

// The last 32 KiB of output, as ISA-L and the parts need them.
class SplitInflate::Window {
public:
    void clear() { size_ = 0; }
    void append(const uint8_t* data, std::size_t n) {
        if (n >= kWindowSize) {
            std::memcpy(bytes_, data + n - kWindowSize, kWindowSize);
            size_ = kWindowSize;
            return;
        }
        if (size_ + n > sizeof bytes_) {
            const std::size_t keep = kWindowSize - n;
            std::memmove(bytes_, bytes_ + size_ - keep, keep);
            size_ = keep;
        }
        std::memcpy(bytes_ + size_, data, n);
        size_ += n;
    }
    const uint8_t* data() const { return bytes_ + size_ - size(); }
    std::size_t size() const { return std::min(size_, kWindowSize); }

private:
    uint8_t bytes_[2 * kWindowSize];
    std::size_t size_ = 0;
};

SplitInflate::SplitInflate(RewindableSource& file, SplitSharing sharing)
    : file_(file), partSize_(sharing.partSize), helpers_(sharing.helpers),
      patient_(sharing.patient), window_(std::make_unique<Window>()),
      symbolBytes_(std::make_unique<deflate_blocks::SymbolBytes>()) {
    if (helpers_ == 0) {
        const unsigned cores = UsableCores();
        helpers_ = cores < kManyCores ? std::min(cores > 1 ? cores - 1 : 0, kFewCoresHelpers)
                                      : std::min(cores - 2, kMaxHelpers);
    }
}

SplitInflate::~SplitInflate() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void SplitInflate::startHelpers() {
    if (!threads_.empty())
        return;
    // A part for each helper to decode, and two decoded, waiting to be used.
    parts_.resize(std::size_t{helpers_} + 2);
    for (auto& part : parts_)
        part = std::make_unique<Part>();
    try {
        for (unsigned i = 0; i < helpers_; ++i)
            threads_.emplace_back([this] { help(); });
    } catch (const std::system_error&) {
        if (threads_.empty())
            helpers_ = 0; // ISA-L alone, as on a system without threads
    }
}

void SplitInflate::reset(CompressedInput& in, bool withCrc, bool split) {
    isal_.reset(withCrc);
    ended_ = false;
    length_ = 0;
    partsBeforeStream_ = partsUsed_;
    atNominalStart_ = false;
    current_ = stopPart_ = nullptr;
    window_->clear();
    split_ = split && !withCrc && helpers_ > 0;
    if (split_ && !reader_) // once: the helpers read the file through it
        reader_ = file_.offsetReader();
    split_ = split_ && reader_;
    if (split_)
        startHelpers();
    split_ = split_ && helpers_ > 0;
    {
        const std::lock_guard lock(mutex_);
        for (auto& part : parts_)
            release(part.get());
        streamStart_ = in.position();
        nextIndex_ = 1;
        mainIndex_ = split_ ? 0 : UINT64_MAX - kMaxLead; // nothing to claim
        fileEndIndex_ = UINT64_MAX;
    }
    if (split_)
        work_.notify_all();
}

// Under the lock.
void SplitInflate::release(Part* part) {
    if (part->state == Part::State::Searching || part->state == Part::State::Decoding)
        part->abandoned = true;
    else
        part->state = Part::State::Free;
}

// The stream has ended: no part is wanted any more, nor taken.
void SplitInflate::endStream() {
    ended_ = true;
    stopPart_ = current_ = nullptr;
    const std::lock_guard lock(mutex_);
    for (auto& part : parts_)
        release(part.get());
    mainIndex_ = UINT64_MAX - kMaxLead;
}

// Under the lock.
SplitInflate::Part* SplitInflate::partAt(uint64_t index) {
    for (auto& part : parts_)
        if (part->state != Part::State::Free && !part->abandoned && part->index == index)
            return part.get();
    return nullptr;
}

// Under the lock: the lowest part far enough ahead of the calling thread
// that a helper is done with it before ISA-L would get there.
bool SplitInflate::claim(Part*& part) {
    Part* free = nullptr;
    for (auto& p : parts_)
        if (p->state == Part::State::Free)
            free = p.get();
    if (free == nullptr)
        return false;
    const double ratio =
        isalRate_ > 0 && helperRate_ > 0 ? isalRate_ / helperRate_ : kFirstSpeedRatio;
    const uint64_t lead =
        patient_ ? 1
                 : std::clamp<uint64_t>(1 + static_cast<uint64_t>(std::ceil(ratio)), 1, kMaxLead);
    // Never a part the calling thread has passed: it would hold its slot.
    const uint64_t first = std::max(mainIndex_ + lead, nextIndex_);
    for (uint64_t index = first; index < first + parts_.size() && index < fileEndIndex_; ++index) {
        if (partAt(index) != nullptr)
            continue; // a helper has it already
        free->state = Part::State::Searching;
        free->abandoned = false;
        free->index = index;
        free->final = false;
        part = free;
        return true;
    }
    return false;
}

void SplitInflate::help() {
    // A helper only ever saves ISA-L some work, at more cost than ISA-L's:
    // it runs on time no other thread wants, so that where the cores are
    // few, inflating and converting keep them.
    RunOnIdleTimeOnly();
    std::unique_lock lock(mutex_);
    for (;;) {
        Part* part = nullptr;
        work_.wait(lock, [&] { return stop_ || claim(part); });
        if (stop_)
            return;
        done_.notify_all(); // a patient caller waits for parts to be taken
        lock.unlock();
        decode(*part);
        lock.lock();
    }
}

// Under the lock: the part is done, decoded or not; a part the calling thread
// has given up is free at once.
void SplitInflate::finish(Part& part, bool decoded) {
    if (part.abandoned) {
        part.abandoned = false;
        part.state = Part::State::Free;
        work_.notify_one(); // a slot to take
    } else {
        part.state = decoded ? Part::State::Decoded : Part::State::Failed;
    }
    done_.notify_all();
}

// On a helper: finds the part's first block and decodes from there until a
// block ends at or after the next part's nominal start. A file that cannot be
// read there ends the parts: ISA-L meets its error itself.
void SplitInflate::decode(Part& part) {
    uint64_t nominal = 0;
    {
        const std::lock_guard lock(mutex_);
        nominal = streamStart_ + part.index * partSize_;
    }
    auto fail = [&](bool noMoreParts) {
        const std::lock_guard lock(mutex_);
        if (noMoreParts)
            fileEndIndex_ = std::min(fileEndIndex_, part.index + 1);
        finish(part, false);
    };
    std::size_t size = 0;
    std::size_t wanted = partSize_ + partSize_ / 2;
    auto readMore = [&]() {
        part.compressed.resize(wanted + deflate_blocks::kPadding);
        size += reader_->readAt(nominal + size, part.compressed.data() + size, wanted - size);
        std::fill_n(part.compressed.data() + size, deflate_blocks::kPadding, uint8_t{0});
    };
    try {
        readMore();
    } catch (...) {
        fail(true);
        return;
    }
    const uint64_t bits = uint64_t{partSize_} * 8;
    const uint64_t searched = std::min<uint64_t>(bits, uint64_t{size} * 8);
    uint64_t bit = deflate_blocks::FindBlockStart(part.compressed.data(), size, 0, searched);
    if (bit >= searched) {
        fail(size < partSize_);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        part.state = Part::State::Decoding;
        part.start = part.progress = nominal * 8 + bit;
        part.began = Clock::now();
    }
    done_.notify_all();

    part.symbols.clear();
    part.symbols.room(kSymbolsPerByte * partSize_); // once: the buffers stay
    std::size_t lowest = kWindowSize;
    for (;;) {
        deflate_blocks::BlockDecoder decoder(part.compressed.data(), size);
        uint64_t end = 0;
        const BlockEnd result = decoder.decode(bit, part.symbols, &end);
        if (result == BlockEnd::OutOfData && size == wanted && wanted < kMaxReadParts * partSize_) {
            wanted += partSize_;
            try {
                readMore();
            } catch (...) {
                fail(true);
                return;
            }
            continue;
        }
        if (result != BlockEnd::Ended && result != BlockEnd::Final) {
            fail(false);
            return;
        }
        lowest = std::min(lowest, decoder.lowestWindowIndex());
        bit = end;
        const std::lock_guard lock(mutex_);
        part.progress = nominal * 8 + bit;
        if (part.abandoned) {
            // ISA-L overtook it: its pace counts too, so that the helpers
            // take parts further ahead.
            measureHelper(part);
            finish(part, false);
            return;
        }
        // Data that compresses far better than an archive's ends its part
        // early, between two blocks: ISA-L goes on from there.
        const bool full = part.symbols.size() > kMaxSymbolsPerByte * partSize_;
        if (result == BlockEnd::Final || bit >= bits || full) {
            part.final = result == BlockEnd::Final;
            part.end = part.progress;
            part.lowestWindowIndex = lowest;
            if (part.final)
                fileEndIndex_ = std::min(fileEndIndex_, part.index + 1);
            measureHelper(part);
            finish(part, true);
            return;
        }
    }
}

// Under the lock: the helpers' pace, in the wall time a part took, waits
// for a core included.
void SplitInflate::measureHelper(const Part& part) {
    const double seconds = SecondsSince(part.began);
    if (seconds <= 0 || part.progress <= part.start)
        return;
    const double rate = static_cast<double>(part.progress - part.start) / seconds;
    helperRate_ = helperRate_ > 0 ? 0.7 * helperRate_ + 0.3 * rate : rate;
}

uint64_t SplitInflate::indexAt(uint64_t bit) const {
    return (bit / 8 - streamStart_) / partSize_;
}

std::size_t SplitInflate::inflate(CompressedInput& in, void* out, std::size_t size) {
    auto* bytes = static_cast<uint8_t*>(out);
    if (!split_) {
        const std::size_t n = isal_.inflate(in, out, size);
        length_ += n;
        ended_ = isal_.ended();
        return n;
    }
    for (;;) {
        if (current_ != nullptr) {
            const std::size_t n = handOutPart(in, bytes, size);
            if (n > 0 || ended_)
                return n;
            continue;
        }
        if (!isal_.stopped() && stopPart_ == nullptr && !isal_.failed()) {
            chooseStop(in, atNominalStart_);
            atNominalStart_ = false;
        }
        const std::size_t n = inflateWithIsal(in, bytes, size);
        if (isal_.ended())
            endStream();
        if (n > 0 || ended_)
            return n;
        // Stopped: at a part's first block, or where a part is to be chosen.
        Part* part = stopPart_;
        stopPart_ = nullptr;
        if (part != nullptr && isal_.atBlockStart()) {
            std::unique_lock lock(mutex_);
            if (waitForDecoded(*part, lock)) {
                lock.unlock();
                enterPart(part);
                continue;
            }
        }
        if (part != nullptr) {
            const std::lock_guard lock(mutex_);
            release(part);
        }
        isal_.goOn(in);
        atNominalStart_ = part == nullptr;
    }
}

std::size_t SplitInflate::inflateWithIsal(CompressedInput& in, uint8_t* out, std::size_t size) {
    const uint64_t from = isal_.position(in);
    const Clock::time_point began = Clock::now();
    const std::size_t n = isal_.inflate(in, out, size);
    const double seconds = SecondsSince(began);
    if (n > 0 && seconds > 0 && !isal_.ended()) {
        const double rate = static_cast<double>(isal_.position(in) - from) / seconds;
        const std::lock_guard lock(mutex_);
        isalRate_ = isalRate_ > 0 ? 0.9 * isalRate_ + 0.1 * rate : rate;
    }
    window_->append(out, n);
    length_ += n;
    return n;
}

// Where ISA-L stops next: at the first block of the next part that a helper
// has taken, else at the nominal start of the next part, to choose there.
// `arrived`: ISA-L stands at the next part's nominal start, and no helper
// had taken that part when that stop was chosen.
void SplitInflate::chooseStop(CompressedInput& in, bool arrived) {
    const uint64_t position = isal_.position(in);
    std::unique_lock lock(mutex_);
    for (; nextIndex_ < fileEndIndex_; ++nextIndex_, arrived = false) {
        const uint64_t nominal = (streamStart_ + nextIndex_ * partSize_) * 8;
        Part* part = partAt(nextIndex_);
        if (part == nullptr && nominal >= position && patient_) {
            work_.notify_all(); // the slots just freed
            done_.wait(lock, [&] {
                part = partAt(nextIndex_);
                return part != nullptr || nextIndex_ >= fileEndIndex_;
            });
            if (part == nullptr)
                break;
        }
        if (part == nullptr && nominal >= position && !arrived)
            break;
        mainIndex_ = std::max(mainIndex_, nextIndex_);
        if (part == nullptr) {
            // Straight past the nominal starts ISA-L has passed, up to the
            // next part a helper has taken: a part may have taken the
            // stream far on.
            uint64_t last = indexAt(position);
            for (auto& p : parts_)
                if (p->state != Part::State::Free && !p->abandoned && p->index > nextIndex_)
                    last = std::min(last, p->index - 1);
            if (last > nextIndex_) {
                mainIndex_ = std::max(mainIndex_, last);
                nextIndex_ = last;
            }
            continue;
        }
        done_.wait(lock, [&] { return part->state != Part::State::Searching; });
        if (part->state != Part::State::Failed && part->start >= position) {
            stopPart_ = part;
            ++nextIndex_;
            break;
        }
        release(part);
    }
    if (stopPart_ != nullptr)
        isal_.stopAt(stopPart_->start);
    else if (nextIndex_ < fileEndIndex_)
        isal_.stopAt((streamStart_ + nextIndex_ * partSize_) * 8);
    lock.unlock();
    work_.notify_all(); // parts passed, and further ones to take
}

// Under the lock: whether the part is there to use, waiting for it only
// while its helper would be done before ISA-L could inflate it.
bool SplitInflate::waitForDecoded(Part& part, std::unique_lock<std::mutex>& lock) {
    const uint64_t nominalEnd = (streamStart_ + (part.index + 1) * partSize_) * 8;
    if (patient_)
        done_.wait(lock, [&] { return part.state != Part::State::Decoding; });
    while (part.state == Part::State::Decoding) {
        const double elapsed = SecondsSince(part.began);
        const double done = static_cast<double>(part.progress - part.start);
        double helperRate = done > 0 && elapsed > 0.001 ? done / elapsed : helperRate_;
        if (helperRate <= 0)
            helperRate = isalRate_ / kFirstSpeedRatio;
        double wait = 0.001; // nothing measured yet: wait and look again
        if (helperRate > 0 && isalRate_ > 0) {
            const double left =
                static_cast<double>(nominalEnd - std::min(nominalEnd, part.progress));
            const double isalSeconds = static_cast<double>(nominalEnd - part.start) / isalRate_;
            wait = left / helperRate;
            if (wait > isalSeconds)
                return false;
        }
        done_.wait_for(lock, std::chrono::duration<double>(wait + 0.0005));
    }
    return part.state == Part::State::Decoded &&
           part.lowestWindowIndex + window_->size() >= kWindowSize;
}

void SplitInflate::enterPart(Part* part) {
    symbolBytes_->setWindow(window_->data(), window_->size());
    current_ = part;
    currentOffset_ = 0;
    ++partsUsed_;
}

std::size_t SplitInflate::handOutPart(CompressedInput& in, uint8_t* out, std::size_t size) {
    Part& part = *current_;
    const std::size_t n = std::min(size, part.symbols.size() - currentOffset_);
    symbolBytes_->resolve(part.symbols.data() + currentOffset_, n, out);
    currentOffset_ += n;
    window_->append(out, n);
    length_ += n;
    if (currentOffset_ == part.symbols.size())
        leavePart(in);
    return n;
}

// The part is handed out: the stream goes on from its end, with the next
// part if that starts there, else with ISA-L.
void SplitInflate::leavePart(CompressedInput& in) {
    Part* part = current_;
    current_ = nullptr;
    const uint64_t end = part->end;
    if (part->final) {
        endStream();
        if (!in.rewind((end + 7) / 8))
            ThrowDamaged();
        return;
    }
    std::unique_lock lock(mutex_);
    release(part);
    nextIndex_ = part->index + 1;
    if (Part* next = partAt(nextIndex_); next != nullptr) {
        done_.wait(lock, [&] { return next->state != Part::State::Searching; });
        if (next->state != Part::State::Failed && next->start == end) {
            if (waitForDecoded(*next, lock)) {
                mainIndex_ = std::max(mainIndex_, nextIndex_);
                ++nextIndex_;
                lock.unlock();
                work_.notify_all();
                enterPart(next);
                return;
            }
            release(next);
            ++nextIndex_;
        }
    }
    lock.unlock();
    work_.notify_all();
    isal_.restartAt(in, end, window_->data(), window_->size());
}
