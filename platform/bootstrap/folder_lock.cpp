#include "folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hdk {

std::unique_ptr<FolderLock> FolderLock::take(const std::string& dataDir, Outcome& outcome, std::string& why) {
    const std::string path = dataDir + "/settings.lock";
    // Close-on-exec: a program the game starts must not keep the folder after it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        outcome = Outcome::Unlocked;
        why = "cannot open \"" + path + "\": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        outcome = Outcome::Held;
        return std::unique_ptr<FolderLock>(new FolderLock(fd));
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        outcome = Outcome::InUse;
    } else {
        outcome = Outcome::Unlocked;
        why = "cannot lock \"" + path + "\": " + std::strerror(error);
    }
    return nullptr;
}

FolderLock::~FolderLock() { ::close(fd_); }  // closing lets the lock go

}  // namespace hdk
