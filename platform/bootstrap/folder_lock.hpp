// A data folder held by one process at a time: an advisory lock on "settings.lock" in it,
// which the system lets go when the process ends, however it ends (a crash too).
#pragma once

#include <memory>
#include <string>

namespace hdk {

class FolderLock {
public:
    enum class Outcome {
        Held,      // this process has the folder
        InUse,     // another process holds it
        Unlocked,  // no lock could be made (a read-only folder, a file system without locks)
    };
    // Takes the folder if no other process holds it. `why` says what went wrong when the
    // outcome is Unlocked.
    static std::unique_ptr<FolderLock> take(const std::string& dataDir, Outcome& outcome, std::string& why);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    [[maybe_unused]] int fd_;  // the page takes no lock, so holds none
};

}  // namespace hdk
