#include "allocator.hpp"

namespace hdk {

// The browser's allocator has one linear memory and no threshold to set.
void returnBigBlocksWhenFreed() {}

}  // namespace hdk
