// The page's settings folder lives in the tab's memory: each tab has its own, and the tabs
// agree through the browser's storage (platform/web), so the folder is always this tab's.
#include "folder_lock.hpp"

namespace hdk {

std::unique_ptr<FolderLock> FolderLock::take(const std::string&, Outcome& outcome, std::string&) {
    outcome = Outcome::Held;
    return nullptr;
}

FolderLock::~FolderLock() = default;

}  // namespace hdk
