#include <malloc.h>

#include "allocator.hpp"

namespace hdk {

// After the first big block is freed glibc raises its mmap threshold to that block's size
// and serves later ones from its heap, which keeps what they free; a fixed threshold maps
// each afresh and unmaps it when freed (over a level: about 7 MB less at the peak).
void returnBigBlocksWhenFreed() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

}  // namespace hdk
