#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An open file descriptor with one owner: not copyable, movable, closed by
// the destructor on every path (quietly) or by close() (reporting). Every
// failure throws AppError with the file message for its errno.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    // open(2) with O_CLOEXEC added; a new file gets mode 0666 less the umask.
    static FileHandle open(const std::string& path, int flags);
    // An existing file that a command only reads, opened read-only so that a
    // file on read-only media, or one the user may read but not write, can
    // be used. A folder fails with "File access denied".
    static FileHandle openToRead(const std::string& path);
    // A file written afresh: opens `path` with `flags` and O_CREAT, takes an
    // exclusive lock (lockOrFail), and only then empties a regular file, so
    // that a file another command is using is never emptied. A device or a
    // pipe is used as it is.
    static FileHandle createLocked(const std::string& path, int flags);
    // As createLocked, with read and write access, for a large file written
    // afresh: an existing regular file is put aside rather than emptied, by a
    // new file of the same name, owner and mode, wherever nothing else tells
    // the two apart (one link, no symbolic link in its name, a folder the
    // user may write in). `old` then holds the old file, still locked:
    // emptying it could keep the caller waiting for the disk (a file system
    // that discards freed blocks waits for the device), and closing `old`
    // frees its space on whichever thread closes it.
    static FileHandle createReplacing(const std::string& path, FileHandle& old);

    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int release() noexcept;

    // Up to `size` bytes; 0 only at the end of the data.
    std::size_t readSome(void* data, std::size_t size);
    // At least one byte of `size` > 0; a full disk fails with "Disk full".
    std::size_t writeSome(const void* data, std::size_t size);
    void writeAll(const void* data, std::size_t size);
    // Up to `size` bytes from byte `offset` of the file (pread(2)), fewer
    // only at its end, without moving where readSome reads on.
    std::size_t readAt(uint64_t offset, void* data, std::size_t size) const;
    uint64_t size() const;
    // Closes the descriptor, reporting a failure. An interrupted close
    // (EINTR) is no failure: Linux has closed the descriptor by then.
    void close();
    // flock(2) without waiting, on this open file (shared or exclusive);
    // fails with "File is in use by another command" when another open of the
    // file holds a lock that conflicts. On a file system without locks it
    // does nothing and answers false. Closing the file releases the lock.
    bool lockOrFail(bool exclusive);
    // fsync(2): the file's data, and a folder's names, on the disk. A file
    // system that cannot flush this kind of file (EINVAL, as some answer for
    // a folder) is no failure: there is nothing more it can do.
    void sync();

private:
    int fd_ = -1;
};

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, which
// the commands report as "Disk full" with whole records kept, instead of the
// system ending the process with SIGXFSZ in the middle of a record. Both
// programs call it first thing.
void IgnoreFileSizeSignal();
