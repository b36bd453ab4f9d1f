#include "core/file_handle.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"

FileHandle FileHandle::open(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowOpenError(errno, path);
    return FileHandle(fd);
}

FileHandle FileHandle::openToRead(const std::string& path) {
    FileHandle file = open(path, O_RDONLY);
    // open(2) lets a folder be opened for reading; its first read would fail
    // only after the command had begun changing files.
    struct stat st {};
    if (fstat(file.fd(), &st) != 0)
        ThrowFileError(errno);
    if (S_ISDIR(st.st_mode))
        ThrowOpenError(EISDIR, path);
    return file;
}

namespace {

struct stat StatusOf(const FileHandle& file) {
    struct stat st {};
    if (fstat(file.fd(), &st) != 0)
        ThrowFileError(errno);
    return st;
}

void EmptyIfRegular(const FileHandle& file, const struct stat& st) {
    if (S_ISREG(st.st_mode) && st.st_size != 0 && ftruncate(file.fd(), 0) != 0)
        ThrowFileError(errno);
}

// A new empty file, locked, put in the place of the open file `st` describes
// under `path`; none (and nothing changed) where the two would differ in more
// than their contents, or the folder takes no new file.
FileHandle ReplacementOf(const std::string& path, const struct stat& st) {
    struct stat named {};
    if (st.st_nlink != 1 || lstat(path.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino)
        return {};
    std::string name = path + ".XXXXXX";
    FileHandle fresh(mkostemp(name.data(), O_CLOEXEC));
    if (!fresh.isOpen())
        return {};
    struct stat made {};
    if (fstat(fresh.fd(), &made) != 0 || made.st_uid != st.st_uid || made.st_gid != st.st_gid ||
        fchmod(fresh.fd(), st.st_mode & 07777) != 0 || flock(fresh.fd(), LOCK_EX | LOCK_NB) != 0 ||
        rename(name.c_str(), path.c_str()) != 0) {
        (void)unlink(name.c_str());
        return {};
    }
    return fresh;
}

} // namespace

FileHandle FileHandle::createLocked(const std::string& path, int flags) {
    FileHandle file = open(path, flags | O_CREAT);
    file.lockOrFail(true);
    EmptyIfRegular(file, StatusOf(file));
    return file;
}

FileHandle FileHandle::createReplacing(const std::string& path, FileHandle& old) {
    FileHandle file = open(path, O_RDWR | O_CREAT);
    file.lockOrFail(true);
    const struct stat st = StatusOf(file);
    if (S_ISREG(st.st_mode) && st.st_size != 0) {
        FileHandle fresh = ReplacementOf(path, st);
        if (fresh.isOpen()) {
            old = std::move(file);
            return fresh;
        }
    }
    EmptyIfRegular(file, st);
    return file;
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

std::size_t FileHandle::readAt(uint64_t offset, void* data, std::size_t size) const {
    char* bytes = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd_, bytes + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

uint64_t FileHandle::size() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        ThrowFileError(errno);
    return static_cast<uint64_t>(st.st_size);
}

void FileHandle::close() {
    const int fd = release();
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        ThrowFileError(errno);
}

bool FileHandle::lockOrFail(bool exclusive) {
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (;;) {
        if (flock(fd_, operation) == 0)
            return true;
        switch (errno) {
        case EINTR:
            continue;
        case EWOULDBLOCK:
            throw AppError(kFileInUse);
        case ENOLCK:
        case EINVAL:
        case EOPNOTSUPP:
            return false; // no locks here: the file is used as it always was
        default:
            ThrowFileError(errno);
        }
    }
}

void FileHandle::sync() {
    while (fsync(fd_) != 0) {
        if (errno == EINVAL)
            return;
        if (errno != EINTR)
            ThrowFileError(errno);
    }
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
