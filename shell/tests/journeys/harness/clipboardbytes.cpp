/*
 * Copies clipboard blocks out to byte vectors and back in, holding the clipboard open for the
 * whole list so that the formats belong together.
 */
#include "shell/tests/journeys/harness/clipboardbytes.h"

#include <cstring>

namespace journey {

std::vector<ClipboardBlock> ClipboardBlocks(const std::vector<UINT>& formats) {
  std::vector<ClipboardBlock> blocks;
  if (!OpenClipboard(nullptr)) return blocks;
  for (const UINT format : formats) {
    HANDLE block = GetClipboardData(format);
    const auto* bytes = block ? static_cast<const uint8_t*>(GlobalLock(block)) : nullptr;
    if (!bytes) continue;
    // GlobalSize reports the allocated size, which can exceed the bytes originally requested.
    blocks.push_back({format, std::vector<uint8_t>(bytes, bytes + GlobalSize(block))});
    GlobalUnlock(block);
  }
  CloseClipboard();
  return blocks;
}

bool PutClipboardBlocks(const std::vector<ClipboardBlock>& blocks) {
  if (blocks.empty() || !OpenClipboard(nullptr)) return false;
  bool put = EmptyClipboard() != FALSE;
  for (const auto& [format, bytes] : blocks) {
    // The first failure ends the loop but still reaches CloseClipboard.
    if (!put) break;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    put = memory != nullptr;
    if (!put) break;
    memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    // On success the system owns the memory, so it is freed here only on failure.
    put = SetClipboardData(format, memory) != nullptr;
    if (!put) GlobalFree(memory);
  }
  CloseClipboard();
  return put;
}

}  // namespace journey
