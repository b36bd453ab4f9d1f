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
    uint64_t size() const;
    void close();

private:
    int fd_ = -1;
};
