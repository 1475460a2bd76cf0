// Memory streams for tests: a stream holding given bytes, positioned at its
// start, and the whole content of a stream as bytes.
#pragma once

#include <objbase.h>

#include <cstdint>
#include <vector>

namespace test_streams {

// A new stream (the caller releases it) holding a copy of `size` bytes.
inline IStream* StreamOf(const void* bytes, size_t size) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  ULONG put = 0;
  if (size) stream->Write(bytes, static_cast<ULONG>(size), &put);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

inline IStream* StreamOf(const std::vector<uint8_t>& bytes) {
  return StreamOf(bytes.data(), bytes.size());
}

// Everything the stream holds, read from its start.
inline std::vector<uint8_t> BytesOf(IStream* stream) {
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  bytes.resize(got);
  return bytes;
}

}  // namespace test_streams
