#include "kernel/fileio/formats/dvframes.h"

#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzrenderinterfaces.h"

namespace {

constexpr int kDvFramesBlockBytes = 80;
// Section type of a DIF block: the top three bits of its first byte.
int SectionType(const uint8_t* block) { return block[0] >> 5; }

constexpr uint32_t kDvFramesSequenceBytes = 12000;
constexpr uint8_t kVideoControlPack = 0x61;
// The first/second field bit of the video control pack's third data byte:
// set when the second (lower) field comes first.
constexpr uint8_t kSecondFieldFirst = 0x40;
constexpr uint32_t kPacksPerVauxBlock = 15;

// The main video control pack of a frame, where readers look for it: pack 10
// of the first sequence's third VAUX block (after the source pack).
constexpr uint32_t kMainVideoControl = kDvFramesBlockBytes * 5 + 3 + 5 * 10;

}  // namespace

bool QzDV_LooksLikeFrame(const uint8_t* head, uint32_t bytes, bool* is625) {
  if (bytes < kQzDVProbeBytes) return false;
  // Blocks 0 header, 1-2 subcode, 3-5 VAUX, 6 audio, 7 video.
  static const int kTypes[8] = {0, 1, 1, 2, 2, 2, 3, 4};
  for (int i = 0; i < 8; ++i)
    if (SectionType(head + i * kDvFramesBlockBytes) != kTypes[i]) return false;
  if ((head[1] & 0xF0) != 0 || head[2] != 0) return false;  // sequence 0, block 0
  if (is625) *is625 = (head[3] & 0x80) != 0;
  return true;
}

void QzDV_DescribeVideo(bool is625, QzParsedVideo* video) {
  video->coding = QzVideoCoding::kDV;
  video->native = {};
  video->native.biSize = sizeof(BITMAPINFOHEADER);
  video->native.biWidth = 720;
  video->native.biHeight = is625 ? 576 : 480;
  video->native.biPlanes = 1;
  video->native.biBitCount = 24;
  video->native.biCompression = QzFourCC('d', 'v', 's', 'd');
  video->native.biSizeImage = is625 ? kQzDVFrameBytes625 : kQzDVFrameBytes525;
  video->frameRate = is625 ? 25.0 : 30000.0 / 1001.0;
  video->pixelAspect = is625 ? kQzPixelAspect625 : kQzPixelAspect525;
  // DV is coded lower (bottom) field first in both systems unless its frames
  // say otherwise (QzDV_FieldWord).
  video->fieldWord = QZFIELDWORD_LOWER_FIRST;
}

int32_t QzDV_FieldWord(const uint8_t* head, uint32_t bytes) {
  const uint32_t at = kMainVideoControl;
  if (bytes < at + 5 || head[at] != kVideoControlPack) return QZFIELDWORD_LOWER_FIRST;
  return (head[at + 3] & kSecondFieldFirst) ? QZFIELDWORD_LOWER_FIRST : QZFIELDWORD_UPPER_FIRST;
}

void QzDV_StampFieldWord(uint8_t* frame, uint32_t bytes, int32_t fieldWord) {
  const bool upper = fieldWord == QZFIELDWORD_UPPER_FIRST;
  for (uint32_t sequence = 0; sequence + kDvFramesSequenceBytes <= bytes; sequence += kDvFramesSequenceBytes)
    for (uint32_t block = 3; block < 6; ++block)
      for (uint32_t p = 0; p < kPacksPerVauxBlock; ++p) {
        uint8_t* pack = frame + sequence + kDvFramesBlockBytes * block + 3 + 5 * p;
        if (pack[0] != kVideoControlPack) continue;
        pack[3] = uint8_t(upper ? pack[3] & ~kSecondFieldFirst : pack[3] | kSecondFieldFirst);
      }
}
