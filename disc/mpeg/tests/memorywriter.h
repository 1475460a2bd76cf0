// A write buffer into memory for the writers' tests, and the bytes it
// wrote. The buffer holds a large staging area, so it lives on the heap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "disc/mpeg/writestreambuffer.h"

struct MemoryWriter {
  explicit MemoryWriter(uint32_t capacity = 4096)
      : block(capacity), w(std::make_unique<CQzMpegWriteMemoryBitStream>(block.data(), capacity)) {}
  std::vector<uint8_t> Bytes() {
    w->PadToByte(true);
    w->Flush();
    return std::vector<uint8_t>(block.begin(), block.begin() + w->Offset());
  }
  std::vector<uint8_t> block;
  std::unique_ptr<CQzMpegWriteMemoryBitStream> w;
};
