/*
 * Recognises media files from their first bytes and grades how sure the match is. QzSniff_ReadHead
 * fetches those bytes, and the other public functions compare them with known signatures.
 * Distinctive signatures count as certain, short or ambiguous patterns only as likely. The
 * matching helpers check the length before they touch a byte, so a short head simply fails to
 * match.
 */
#include "kernel/fileio/formats/mediasniff.h"

#include <cstring>

#include "kernel/fileio/qzfileiomgr.h"

namespace {

// The length comes from strlen, so a signature with a zero byte in it has to go through AtBytes
// instead.
bool At(const uint8_t* head, uint32_t bytes, uint32_t offset, const char* text) {
  const size_t n = std::strlen(text);
  return bytes >= offset + n && std::memcmp(head + offset, text, n) == 0;
}

bool AtBytes(const uint8_t* head, uint32_t bytes, const uint8_t* signature, uint32_t n) {
  return bytes >= n && std::memcmp(head, signature, n) == 0;
}

constexpr uint8_t kEbml[] = {0x1A, 0x45, 0xDF, 0xA3};
constexpr uint8_t kAsf[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};
constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t kTiffLittle[] = {'I', 'I', 0x2A, 0x00};
constexpr uint8_t kTiffBig[] = {'M', 'M', 0x00, 0x2A};
constexpr uint32_t kBmpHeaderBytes = 26;

// The box types an MP4 or QuickTime file may begin with.
bool IsIsoBox(const uint8_t* head, uint32_t bytes) {
  // The type sits at offset 4 because a box begins with its 4-byte size.
  return At(head, bytes, 4, "ftyp") || At(head, bytes, 4, "moov") || At(head, bytes, 4, "mdat") ||
         At(head, bytes, 4, "wide") || At(head, bytes, 4, "free");
}

// An MPEG-1/2 audio frame header: sync, a layer, a bit rate and a sample rate that exist.
bool IsMpegAudioFrame(const uint8_t* h, uint32_t bytes) {
  if (bytes < 4 || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
  const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
  const int bitRate = h[2] >> 4, sampleRate = (h[2] >> 2) & 3;
  // Rejects the reserved version and layer and the unusable rate codes; free-format streams (bit
  // rate 0) are refused too. FF FB 90 passes with version 3, layer 1, bit rate 9 and sample rate
  // 0.
  return version != 1 && layer != 0 && bitRate != 0 && bitRate != 15 && sampleRate != 3;
}

// An ADTS (AAC) frame header: sync, layer 0, a sampling index that exists.
bool IsAdtsFrame(const uint8_t* h, uint32_t bytes) {
  // The mask 0xF6 ignores the MPEG version and checksum bits, so a second byte of F0, F1, F8 or F9
  // passes. Layer 0 is what IsMpegAudioFrame refuses, so no header satisfies both.
  return bytes >= 7 && h[0] == 0xFF && (h[1] & 0xF6) == 0xF0 && ((h[2] >> 2) & 0xF) < 13;
}

}  // namespace

int32_t QzSniff_CompressedMedia(const uint8_t* head, uint32_t bytes) {
  if (!head) return QZPROBE_NO;
  if (At(head, bytes, 4, "ftyp") || AtBytes(head, bytes, kEbml, sizeof(kEbml)) || At(head, bytes, 0, "ID3") ||
      At(head, bytes, 0, "OggS") || At(head, bytes, 0, "fLaC") || AtBytes(head, bytes, kAsf, sizeof(kAsf)))
    return QZPROBE_CERTAIN;
  // "ftyp" has already returned above, so here IsIsoBox adds only the other box types. A frame
  // sync is just a few bits and can turn up by chance in other data.
  if (IsIsoBox(head, bytes) || IsMpegAudioFrame(head, bytes) || IsAdtsFrame(head, bytes)) return QZPROBE_LIKELY;
  if (At(head, bytes, 0, "RIFF") && (At(head, bytes, 8, "AVI ") || At(head, bytes, 8, "WAVE"))) return QZPROBE_LIKELY;
  return QZPROBE_NO;
}

int32_t QzSniff_StillImage(const uint8_t* head, uint32_t bytes, int64_t fileSize) {
  if (!head) return QZPROBE_NO;
  if (AtBytes(head, bytes, kPng, sizeof(kPng)) || AtBytes(head, bytes, kJpeg, sizeof(kJpeg)) ||
      At(head, bytes, 0, "GIF87a") || At(head, bytes, 0, "GIF89a") ||
      AtBytes(head, bytes, kTiffLittle, sizeof(kTiffLittle)) || AtBytes(head, bytes, kTiffBig, sizeof(kTiffBig)))
    return QZPROBE_CERTAIN;
  if (At(head, bytes, 0, "BM") && bytes >= kBmpHeaderBytes) {
    uint32_t declared = 0, dataOffset = 0;
    std::memcpy(&declared, head + 2, 4);
    std::memcpy(&dataOffset, head + 10, 4);
    // Two letters prove little, so the header must also agree with the file: the declared size has
    // to equal the real one, and the pixels must start after the header and before the end.
    if (declared == fileSize && dataOffset >= kBmpHeaderBytes && dataOffset < declared) return QZPROBE_CERTAIN;
  }
  return QZPROBE_NO;
}

const wchar_t* QzSniff_ContainerName(const uint8_t* head, uint32_t bytes) {
  if (!head) return L"Compressed media";
  // Has to precede IsIsoBox, which accepts every "ftyp" brand and would call this file MP4.
  if (At(head, bytes, 4, "ftypqt")) return L"QuickTime";
  if (IsIsoBox(head, bytes)) return L"MP4";
  if (AtBytes(head, bytes, kEbml, sizeof(kEbml))) return L"Matroska";
  if (At(head, bytes, 0, "OggS")) return L"Ogg";
  if (At(head, bytes, 0, "fLaC")) return L"FLAC";
  if (AtBytes(head, bytes, kAsf, sizeof(kAsf))) return L"Windows Media";
  if (At(head, bytes, 0, "RIFF") && At(head, bytes, 8, "AVI ")) return L"AVI";
  if (At(head, bytes, 0, "RIFF") && At(head, bytes, 8, "WAVE")) return L"Wave";
  if (IsAdtsFrame(head, bytes)) return L"AAC";
  if (At(head, bytes, 0, "ID3") || IsMpegAudioFrame(head, bytes)) return L"MPEG Audio";
  return L"Compressed media";
}

uint32_t QzSniff_ReadHead(const wchar_t* path, uint8_t* head, uint32_t capacity) {
  if (!path || !head) return 0;
  // Sharing read, write and delete lets the head be read while another program has the file open
  // for any of these.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD got = 0;
  if (!ReadFile(file, head, capacity, &got, nullptr)) got = 0;
  CloseHandle(file);
  // May be less than `capacity` for a short file, and is 0 after any failure, so callers must pass
  // on this count rather than the buffer size.
  return got;
}
