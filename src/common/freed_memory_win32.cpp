#include "common/freed_memory.h"

namespace quorvale {

void returnFreedMemory() {}

}  // namespace quorvale
