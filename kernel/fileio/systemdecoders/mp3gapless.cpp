/*
 * Works out how many decoded samples to drop at each end of an MP3 from the tag in its first
 * frame. The reader loads the head of the file into memory and hands the bytes actually read to
 * the parser, which steps over an ID3v2 tag, finds the first Layer III header and walks the
 * optional tag fields to the delay bytes. The result is written only once every check has passed,
 * so a false return leaves the caller's struct as it was.
 */
#include "kernel/fileio/systemdecoders/mp3gapless.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kId3HeaderBytes = 10;
constexpr uint8_t kId3FooterFlag = 0x10;
constexpr size_t kFrameHeaderBytes = 4;
constexpr size_t kEncoderTagBytes = 9;         // "LAME3.100" and the like
constexpr size_t kDelayFieldOffset = 21;       // from the start of the encoder tag
constexpr int64_t kDecoderDelay = 529;         // samples an MP3 synthesis filter adds
constexpr size_t kMaxJunkBytes = 4096;        // before the first frame
constexpr size_t kProbeBytes = 256 * 1024;     // enough for a large tag and the first frame
constexpr uint32_t kXingFrames = 1, kXingBytes = 2, kXingToc = 4, kXingQuality = 8;
constexpr size_t kXingTocBytes = 100;

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Bytes of side information after the frame header, by MPEG version and channels.
size_t SideInfoBytes(bool mpeg1, bool mono) {
  if (mpeg1) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

}  // namespace

bool QzMp3_ParseGapless(const uint8_t* data, size_t size, QzMp3Gapless* gapless) {
  if (!data || !gapless) return false;
  size_t at = 0;
  if (size >= kId3HeaderBytes && std::memcmp(data, "ID3", 3) == 0) {
    // Seven bits count in each size byte: 00 00 02 01 gives 2 * 128 + 1 = 257, so the search
    // starts at 267, or 277 with a footer.
    const size_t tag = (size_t(data[6] & 0x7F) << 21) | (size_t(data[7] & 0x7F) << 14) |
                       (size_t(data[8] & 0x7F) << 7) | size_t(data[9] & 0x7F);
    at = kId3HeaderBytes + tag + ((data[5] & kId3FooterFlag) ? kId3HeaderBytes : 0);
  }
  // The first frame header, right after the tag: 11 sync bits, a known version and layer III.
  const size_t last = std::min(size, at + kMaxJunkBytes);
  for (; at + kFrameHeaderBytes <= last; ++at) {
    const uint8_t* h = data + at;
    if (h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && ((h[1] >> 3) & 3) != 1 && ((h[1] >> 1) & 3) == 1) break;
  }
  // True only when the loop ran out without a match, including when the ID3 tag reaches past the
  // bytes given.
  if (at + kFrameHeaderBytes > last) return false;
  const uint8_t* header = data + at;
  const bool mpeg1 = ((header[1] >> 3) & 3) == 3;
  const bool mono = ((header[3] >> 6) & 3) == 3;
  size_t tag = at + kFrameHeaderBytes + SideInfoBytes(mpeg1, mono);
  if (tag + 8 > size) return false;
  if (std::memcmp(data + tag, "Xing", 4) != 0 && std::memcmp(data + tag, "Info", 4) != 0) return false;
  const uint32_t flags = BigEndian32(data + tag + 4);
  tag += 8;
  // Each optional field takes space only if its flag is set, so the encoder tag's place depends on
  // all four.
  if (flags & kXingFrames) tag += 4;
  if (flags & kXingBytes) tag += 4;
  if (flags & kXingToc) tag += kXingTocBytes;
  if (flags & kXingQuality) tag += 4;
  if (tag + kDelayFieldOffset + 3 > size || tag + kEncoderTagBytes > size) return false;
  const uint8_t* d = data + tag + kDelayFieldOffset;
  // Two 12-bit values share three bytes: 24 04 5C gives delay 0x240 = 576 and padding 0x45C =
  // 1116, hence 1105 leading and 587 trailing samples.
  const int64_t delay = (int64_t(d[0]) << 4) | (d[1] >> 4);
  const int64_t padding = (int64_t(d[1] & 0x0F) << 8) | d[2];
  if (delay == 0 && padding == 0) return false;
  gapless->leadingSamples = delay + kDecoderDelay;
  // The decoder's delay pushes the audio later and so uses up part of the padding; a padding of
  // 529 or less leaves nothing to drop.
  gapless->trailingSamples = padding > kDecoderDelay ? padding - kDecoderDelay : 0;
  return true;
}

bool QzMp3_ReadGapless(const wchar_t* path, QzMp3Gapless* gapless) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<uint8_t> head;
  bool found = false;
  try {
    head.resize(kProbeBytes);
    DWORD read = 0;
    if (ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr)) {
      found = QzMp3_ParseGapless(head.data(), read, gapless);
    }
  } catch (const std::bad_alloc&) {
    found = false;
  }
  CloseHandle(file);
  return found;
}
