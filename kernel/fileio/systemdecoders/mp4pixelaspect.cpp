#include "kernel/fileio/systemdecoders/mp4pixelaspect.h"

#include <cstring>
#include <vector>

#include "kernel/fileio/systemdecoders/h264sps.h"
#include "kernel/fileio/systemdecoders/mp4boxes.h"

namespace {

constexpr int kMaxTracks = 64;
// A sample description's version, flags and entry count.
constexpr size_t kSampleDescriptionHead = 8;
// A visual sample entry's fields after its box header, before its child boxes.
constexpr size_t kVisualEntryFields = 78;
constexpr size_t kSpacingBytes = 8;
// An "avcC" box: the count of sequence parameter sets in the low bits of
// its sixth byte, then each set's 16-bit length and bytes.
constexpr size_t kAvcSetCountAt = 5, kAvcSetsAt = 6, kAvcSetLength = 2;
constexpr uint8_t kAvcSetCountMask = 0x1F;
// Spacings further apart than this are taken as damage, not a pixel shape.
constexpr uint64_t kMostSpacingRatio = 8;

bool IsVideoTrack(QzMp4Span trak) {
  const QzMp4Span hdlr = QzMp4_Path(trak, {"mdia", "hdlr"});
  return hdlr.Has(8, 4) && std::memcmp(hdlr.data + 8, "vide", 4) == 0;
}

// The sample aspect of the first sequence parameter set of an H.264
// decoder configuration ("avcC").
bool StreamAspect(QzMp4Span avcC, QzPixelAspect* aspect) {
  if (!avcC.Has(0, kAvcSetsAt + kAvcSetLength) || (avcC.data[kAvcSetCountAt] & kAvcSetCountMask) == 0) return false;
  const size_t length = QzMp4_Be16(avcC.data + kAvcSetsAt);
  if (!avcC.Has(kAvcSetsAt + kAvcSetLength, length)) return false;
  return QzH264_ParseSpsAspect(avcC.data + kAvcSetsAt + kAvcSetLength, length, aspect);
}

// The "pasp" box of the first sample entry in `stsd`, else the aspect its
// H.264 stream names.
bool EntryAspect(QzMp4Span stsd, QzPixelAspect* aspect) {
  if (!stsd.Has(0, kSampleDescriptionHead + kQzMp4BoxHeader) || QzMp4_Be32(stsd.data + 4) < 1) return false;
  const uint8_t* entry = stsd.data + kSampleDescriptionHead;
  const uint32_t entrySize = QzMp4_Be32(entry);
  if (entrySize < kQzMp4BoxHeader + kVisualEntryFields || !stsd.Has(kSampleDescriptionHead, entrySize)) return false;
  const QzMp4Span children{entry + kQzMp4BoxHeader + kVisualEntryFields,
                           entrySize - kQzMp4BoxHeader - kVisualEntryFields};
  const QzMp4Span pasp = QzMp4_Child(children, "pasp");
  QzPixelAspect found;
  if (pasp.Has(0, kSpacingBytes)) {
    found.x = QzMp4_Be32(pasp.data);
    found.y = QzMp4_Be32(pasp.data + 4);
  } else if (!StreamAspect(QzMp4_Child(children, "avcC"), &found)) {
    return false;
  }
  const uint64_t x = found.x, y = found.y;
  if (x == 0 || y == 0 || x > kMostSpacingRatio * y || y > kMostSpacingRatio * x) return false;
  *aspect = found;
  return true;
}

}  // namespace

bool QzMp4_ParsePixelAspect(const uint8_t* data, size_t size, QzPixelAspect* aspect) {
  if (!data || !aspect) return false;
  const QzMp4Span moov{data, size};
  size_t from = 0;
  for (int tracks = 0; tracks < kMaxTracks; ++tracks) {
    const QzMp4Span trak = QzMp4_Child(moov, "trak", from);
    if (!trak.data) return false;
    from = QzMp4_After(moov, trak);
    if (!IsVideoTrack(trak)) continue;
    return EntryAspect(QzMp4_Path(trak, {"mdia", "minf", "stbl", "stsd"}), aspect);
  }
  return false;
}

bool QzMp4_ReadPixelAspect(const wchar_t* path, QzPixelAspect* aspect) {
  if (!path || !aspect) return false;
  std::vector<uint8_t> moov;
  return QzMp4_ReadMoov(path, &moov) && QzMp4_ParsePixelAspect(moov.data(), moov.size(), aspect);
}
