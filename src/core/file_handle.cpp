#include "core/file_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"

FileHandle FileHandle::open(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowOpenError(errno, path);
    return FileHandle(fd);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

int FileHandle::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::size_t FileHandle::readSome(void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            ThrowFileError(errno);
    }
}

std::size_t FileHandle::writeSome(const void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd_, data, size);
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n == 0)
            ThrowFileError(ENOSPC);
        if (errno != EINTR)
            ThrowFileError(errno);
    }
}

void FileHandle::writeAll(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size)
        done += writeSome(bytes + done, size - done);
}

uint64_t FileHandle::size() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        ThrowFileError(errno);
    return static_cast<uint64_t>(st.st_size);
}

void FileHandle::close() {
    const int fd = release();
    if (fd >= 0 && ::close(fd) != 0)
        ThrowFileError(errno);
}
