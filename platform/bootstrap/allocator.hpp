// The process's allocator, tuned once at start-up by the bootstrap.
#pragma once

namespace hdk {

// Pictures and the GL driver's copies of them are blocks of megabytes that come and go
// with each screen: each should go back to the system when freed, not stay in a heap
// that only grows.
void returnBigBlocksWhenFreed();

}  // namespace hdk
