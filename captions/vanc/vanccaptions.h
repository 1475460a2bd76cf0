// Captions in the vertical ancillary (VANC) lines of digital video: one
// frame's tagged caption records ("6081", "6082", "708d", "708h") built
// into a caption distribution packet (CDP) inside a SMPTE 291 ancillary
// packet (DID 0x61, SDID 0x01) written as luma samples of 10-bit v210 or
// 8-bit UYVY lines, and the packets found again in such lines.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

namespace CCLib {

class Cc608Segmenter;

// The words of the ancillary packet built (flag, DID, SDID, count, 88 user
// data words, checksum).
constexpr int kVancPacketWords = 95;
constexpr int kVancUserDataWords = 88;
// The most entries one frame's list holds; further entries are passed over.
constexpr int kVancListEntries = 30;

struct TaggedCaptionPair {
  uint32_t tag;
  uint32_t size;  // 2
  uint8_t data[2];
};

struct TaggedPairList {
  int64_t frame;
  int32_t count;
  TaggedCaptionPair entries[kVancListEntries];
};

// The CDP's caption entries a frame at a rate and its frame-rate byte;
// false for a rate the CDP has no code for (rates match within 0.001).
bool VancCaption_RateCode(double frameRate, int* ccCount, uint8_t* rateByte);

// Writes the frame's records (read from the start of `records`: an 8-byte
// tag and length, then the data) as one packet into the lines: every line
// is made black first, the packet goes into the ninth line (the first when
// there are fewer than nine). `*sequence` is the packet's counter and grows
// by one. E_INVALIDARG for null pointers, zero sizes or a stride below the
// bytes of a line; E_FAIL for a rate the CDP has no code for.
HRESULT BuildVancCaptionPacket(uint8_t* lines, uint32_t bytesPerLine, uint32_t lineStride, uint32_t lineCount,
                               bool tenBit, IStream* records, double frameRate, uint16_t* sequence);

// Finds the caption packets in a frame's lines (luma samples in line order;
// 8-bit lines only in the first half of each line's bytes) and lists their
// CEA-608 and CEA-708 entries (a new list, delete it); each is fed to the
// segmenter too when one is given. E_INVALIDARG for null data or out
// pointer, zero stride or count, or a stride below the bytes of a line.
HRESULT FindVancCaptionPackets(const uint8_t* lines, uint32_t bytesPerLine, uint32_t lineStride, uint32_t lineCount,
                               bool tenBit, TaggedPairList** out, int64_t frame, Cc608Segmenter* segmenter);

}  // namespace CCLib
