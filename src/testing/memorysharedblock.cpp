/*
 * A read copies out only a range that lies wholly inside the block.
 */
#include "testing/memorysharedblock.h"

#include <algorithm>

namespace lmv {

bool MemorySharedBlock::read(int64_t offset, std::span<uint8_t> out) {
  // Comparing against size minus offset cannot overflow: of 16 bytes, offset 12 reads 4 but not 5.
  if (offset < 0 || offset > int64_t(bytes.size()) ||
      int64_t(out.size()) > int64_t(bytes.size()) - offset)
    return false;
  std::copy_n(bytes.begin() + offset, out.size(), out.begin());
  return true;
}

}  // namespace lmv
