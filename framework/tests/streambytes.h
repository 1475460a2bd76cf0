// What a memory buffer stream holds, as the bytes the stored-form tests compare.
#pragma once

#include <string>

#include "framework/memorystream.h"

// The stream's bytes; the stream is released.
inline std::string StreamBytes(IQzMemoryBufferStream* stream) {
  void* data = nullptr;
  ULONG length = 0;
  stream->GetBuffer(&data, &length);
  std::string bytes(static_cast<const char*>(data), length);
  stream->Release();
  return bytes;
}
