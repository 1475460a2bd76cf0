#include "shell/files/render/takemarkers.h"

#include "kernel/fileio/qzmetawriter.h"
#include "media/mediarecord.h"

std::vector<QzStoredMarker> TakeMarkers_InSpan(const MediaMarkerList& list, int64_t offset, int64_t length) {
  std::vector<QzStoredMarker> kept;
  const int64_t end = offset + length;
  for (const MediaMarkerEntry& entry : list) {
    if (!entry.comment.empty()) continue;  // a caption
    if (entry.position < offset || entry.position > end) continue;
    if (entry.region && entry.position + entry.length > end) continue;
    kept.push_back({entry.position - offset, entry.region ? entry.length : 0, entry.region, entry.name});
  }
  return kept;
}

HRESULT TakeMarkers_CreateSupplier(QZMEDIA* media, int64_t offset, int64_t length, IQzReadMeta** supplier) {
  if (!supplier) return E_POINTER;
  *supplier = nullptr;
  if (!media) return E_INVALIDARG;
  MediaMarkerList list;
  if (FAILED(media->ReadMediaMarkers(&list, FALSE))) return S_FALSE;  // a reader without markers
  const std::vector<QzStoredMarker> kept = TakeMarkers_InSpan(list, offset, length);
  if (kept.empty()) return S_FALSE;
  return QzMarkerMeta_Create(kept, supplier);
}
