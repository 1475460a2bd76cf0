#include "kernel/fileio/formats/dvframes.h"

#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzrenderinterfaces.h"

namespace {

constexpr int kBlockBytes = 80;
// Section type of a DIF block: the top three bits of its first byte.
int SectionType(const uint8_t* block) { return block[0] >> 5; }

}  // namespace

bool QzDV_LooksLikeFrame(const uint8_t* head, uint32_t bytes, bool* is625) {
  if (bytes < kQzDVProbeBytes) return false;
  // Blocks 0 header, 1-2 subcode, 3-5 VAUX, 6 audio, 7 video.
  static const int kTypes[8] = {0, 1, 1, 2, 2, 2, 3, 4};
  for (int i = 0; i < 8; ++i)
    if (SectionType(head + i * kBlockBytes) != kTypes[i]) return false;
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
  // DV is coded lower (bottom) field first in both systems, as ffprobe reads it.
  video->fieldWord = QZFIELDWORD_LOWER_FIRST;
}
