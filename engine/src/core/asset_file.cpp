// Asset files: a regular file or nothing, each read up to its kind's cap.
#include "e2d/asset_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2d {

namespace {

std::string withCause(const char* what, int err) { return std::string(what) + " (" + std::strerror(err) + ")"; }

}  // namespace

std::string kindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Opened without waiting (a FIFO with no writer would block the open itself), then looked
// at as opened, so that nothing can be swapped in between.
int openAssetFile(const std::string& path, std::size_t limit, FileError& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            error = {"is a link to nothing", false};
        else if (err == ELOOP) error = {"is a loop of links", false};
        else error = {withCause(err == ENOENT ? "is missing" : "cannot be opened", err), err == ENOENT};
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = {withCause("cannot be looked at", errno), false};
    } else if (!S_ISREG(st.st_mode)) {
        error = {"is " + kindOfFile(st.st_mode), false};
    } else if (std::uintmax_t(st.st_size) > limit) {
        error = {"is larger than " + std::to_string(limit) + " bytes", false};
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    return -1;
}

std::FILE* openAssetStream(const std::string& path, std::size_t limit, FileError& error) {
    const int fd = openAssetFile(path, limit, error);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        error = {withCause("cannot be opened", errno), false};
        ::close(fd);
    }
    return f;
}

// Read to its end, not to the size it had when opened: it may be growing.
std::optional<std::vector<std::uint8_t>> readAssetFile(const std::string& path, std::size_t limit, FileError& error) {
    const int fd = openAssetFile(path, limit, error);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0) bytes.reserve(std::size_t(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = {withCause("cannot be read", errno), false};
            break;
        }
        if (n == 0) {
            ::close(fd);
            return bytes;
        }
        if (bytes.size() + std::size_t(n) > limit) {
            error = {"is larger than " + std::to_string(limit) + " bytes", false};
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd);
    return std::nullopt;
}

}  // namespace e2d
