/*
 * Lists where each AAC frame of an ADTS stream lies by hopping from header to header; no sound is
 * decoded. The walk sees its input only through a read callback, which QzAacWalk_Bytes serves from
 * memory and QzAacWalk_File from a sliding window over the file. Both convenience overloads end in
 * the callback version of QzAdts_ParseAacTrack, which fills the caller's track only when the walk
 * succeeds.
 */
#include "kernel/fileio/systemdecoders/adtsaac.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr size_t kAdtsHeaderBytes = 7;     // without the CRC
constexpr size_t kAdtsCrcBytes = 2;        // when protection is not absent
constexpr size_t kAdtsId3HeaderBytes = 10;
constexpr uint32_t kAdtsMaxFrames = 1u << 24;  // some days of sound
constexpr uint32_t kAdtsLastFrequencyIndex = 12;
constexpr uint32_t kAdtsLastChannelConfig = 7;
constexpr uint32_t kAdtsFrequencies[kAdtsLastFrequencyIndex + 1] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                             22050, 16000, 12000, 11025, 8000,  7350};
constexpr size_t kAdtsWindowBytes = 1u << 20;  // of a file read at a time: the frames follow each other

// `frameBytes` counts the header too, so the payload is `frameBytes - headerBytes`.
struct AdtsHeader {
  uint32_t objectType = 0, frequencyIndex = 0, channelConfig = 0;
  size_t headerBytes = 0, frameBytes = 0;
};

// A frame header, or false when the bytes are none (or one this reader does not take).
bool ReadAdtsHeader(const uint8_t* h, AdtsHeader* out) {
  // The mask leaves out the MPEG version bit and the protection bit, so 0xF1 and 0xF9 both pass.
  if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) return false;  // sync, layer 0
  const bool crc = (h[1] & 0x01) == 0;
  out->objectType = uint32_t(h[2] >> 6) + 1;
  out->frequencyIndex = (h[2] >> 2) & 0x0F;
  out->channelConfig = uint32_t(h[2] & 0x01) << 2 | h[3] >> 6;
  // A 13-bit length spread over three bytes: low bits 0 in h[3], then 0x2E and 0x60, give 46 * 8 +
  // 3 = 371.
  out->frameBytes = size_t(h[3] & 0x03) << 11 | size_t(h[4]) << 3 | h[5] >> 5;
  const uint32_t blocks = h[6] & 0x03;
  out->headerBytes = kAdtsHeaderBytes + (crc ? kAdtsCrcBytes : 0);
  // A frame must be longer than its header, which guarantees a payload and that the walk moves on.
  return out->frequencyIndex <= kAdtsLastFrequencyIndex && out->channelConfig >= 1 &&
         out->channelConfig <= kAdtsLastChannelConfig && blocks == 0 && out->frameBytes > out->headerBytes;
}

// Where the stream's first frame starts: after an ID3v2 tag, if there is one.
uint64_t FirstAdtsFrame(const QzAdtsReadAt& read, uint64_t size) {
  uint8_t tag[kAdtsId3HeaderBytes];
  if (size < kAdtsId3HeaderBytes || read(0, tag, kAdtsId3HeaderBytes) != kAdtsId3HeaderBytes) return 0;
  if (std::memcmp(tag, "ID3", 3) != 0 || ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80)) return 0;
  // The tag's size has 7 bits per byte: 0, 0, 2, 1 means 257, so without a footer the first frame
  // is at 267. The result may lie past the end, which the walk checks.
  const uint64_t body = uint64_t(tag[6]) << 21 | uint64_t(tag[7]) << 14 | uint64_t(tag[8]) << 7 | tag[9];
  const bool footer = (tag[5] & 0x10) != 0;
  return kAdtsId3HeaderBytes + body + (footer ? kAdtsId3HeaderBytes : 0);
}

}  // namespace

uint32_t QzAac_FrequencyOfIndex(uint32_t index) {
  return index <= kAdtsLastFrequencyIndex ? kAdtsFrequencies[index] : 0;
}

bool QzAdts_ParseAacTrack(const QzAdtsReadAt& read, uint64_t size, QzMp4AacTrack* track) {
  if (!read || !track) return false;
  QzMp4AacTrack found;
  uint64_t at = FirstAdtsFrame(read, size);
  AdtsHeader first;
  for (;;) {
    uint8_t bytes[kAdtsHeaderBytes + kAdtsCrcBytes];
    // `at > size` comes first because the subtraction is unsigned and would wrap. Seven bytes are
    // enough even with a CRC, whose bytes are only skipped.
    if (at > size || size - at < kAdtsHeaderBytes || read(at, bytes, kAdtsHeaderBytes) != kAdtsHeaderBytes) break;
    AdtsHeader h;
    if (!ReadAdtsHeader(bytes, &h)) {
      if (found.sizes.empty()) return false;
      break;  // what follows the last frame is not the stream's
    }
    if (found.sizes.empty()) {
      first = h;
    } else if (h.objectType != first.objectType || h.frequencyIndex != first.frequencyIndex ||
               h.channelConfig != first.channelConfig) {
      return false;
    }
    if (h.frameBytes > size - at) break;  // the last frame is cut short
    if (found.sizes.size() >= kAdtsMaxFrames) return false;
    try {
      // `offsets` and `sizes` run in parallel. A 371-byte frame at 267 without a CRC gives offset
      // 274 and size 364, and the next header is at 638.
      found.offsets.push_back(at + h.headerBytes);
      found.sizes.push_back(uint32_t(h.frameBytes - h.headerBytes));
    } catch (const std::bad_alloc&) {
      return false;
    }
    at += h.frameBytes;
  }
  if (found.sizes.empty()) return false;
  found.objectType = first.objectType;
  found.frequencyIndex = first.frequencyIndex;
  found.channelConfig = first.channelConfig;
  found.sampleRate = kAdtsFrequencies[first.frequencyIndex];
  found.leadingSamples = 0;
  found.lengthSamples = -1;
  *track = std::move(found);
  return true;
}

bool QzAacWalk_Bytes(const uint8_t* data, size_t size, const QzAacWalk& walk) {
  if (!data) return false;
  const QzAdtsReadAt read = [data, size](uint64_t offset, uint8_t* out, size_t bytes) -> size_t {
    if (offset >= size) return 0;
    const size_t n = size_t(std::min<uint64_t>(bytes, size - offset));
    std::memcpy(out, data + offset, n);
    return n;
  };
  return walk(read, size);
}

bool QzAacWalk_File(const wchar_t* path, size_t windowBytes, const QzAacWalk& walk) {
  if (!path || windowBytes == 0) return false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool walked = false;
  std::vector<uint8_t> window;
  uint64_t windowAt = 0;
  bool failed = false;
  try {
    // Reserved up front, so that refills for reads of up to `windowBytes` do not allocate.
    window.reserve(windowBytes);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (!failed && GetFileSizeEx(file, &size)) {
    const QzAdtsReadAt read = [&](uint64_t offset, uint8_t* out, size_t bytes) -> size_t {
      // A read not wholly inside the window refills it from that offset. With a window over bytes
      // 0 to 1048575, 7 bytes at 1048573 straddle the end and move it there.
      if (offset < windowAt || offset + bytes > windowAt + window.size()) {
        window.resize(std::max(windowBytes, bytes));
        LARGE_INTEGER to;
        to.QuadPart = LONGLONG(offset);
        DWORD got = 0;
        if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN) ||
            !ReadFile(file, window.data(), DWORD(window.size()), &got, nullptr)) {
          // A failed read leaves an empty window, so the callback answers 0 bytes and the parser
          // stops as at the end of the file.
          got = 0;
        }
        window.resize(got);
        windowAt = offset;
      }
      const uint64_t end = windowAt + window.size();
      const size_t n = offset >= end ? 0 : size_t(std::min<uint64_t>(bytes, end - offset));
      if (n) std::memcpy(out, window.data() + (offset - windowAt), n);
      return n;
    };
    // The callback refers to this function's locals and the open handle, so a walk must not keep
    // it after returning.
    walked = walk(read, uint64_t(size.QuadPart));
  }
  CloseHandle(file);
  return walked;
}

bool QzAdts_ParseAacTrack(const uint8_t* data, size_t size, QzMp4AacTrack* track) {
  return QzAacWalk_Bytes(data, size, [track](const QzAdtsReadAt& read, uint64_t bytes) {
    return QzAdts_ParseAacTrack(read, bytes, track);
  });
}

bool QzAdts_ReadAacTrack(const wchar_t* path, QzMp4AacTrack* track) {
  return QzAacWalk_File(path, kAdtsWindowBytes, [track](const QzAdtsReadAt& read, uint64_t bytes) {
    return QzAdts_ParseAacTrack(read, bytes, track);
  });
}
