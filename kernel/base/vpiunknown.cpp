/*
 * Hands out zeroed, fixed global memory, whose handle is itself the block's pointer.
 */
#include "kernel/base/vpiunknown.h"

void* VPIUnknown_AllocateBlock(size_t bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes ? bytes : 1);
  return block;
}

void VPIUnknown_FreeBlock(void* block) {
  if (block) GlobalFree(block);
}
