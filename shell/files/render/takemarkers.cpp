/*
 * Reads a media's marker list, keeps the entries that lie in one span, rebases them to its start
 * and wraps them as a metadata supplier for a file writer. Having nothing to carry is S_FALSE with
 * a null supplier; a read error outside the short list above passes through.
 */
#include "shell/files/render/takemarkers.h"

#include "kernel/fileio/qzmetawriter.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"

namespace {

// What a reader answers when the media simply has no markers to read.
constexpr HRESULT kNoMarkersToRead[] = {QZ_E_NOTFOUND, E_NOTIMPL, E_NOINTERFACE};

bool HasNoMarkersToRead(HRESULT hr) {
  for (HRESULT none : kNoMarkersToRead)
    if (hr == none) return true;
  return false;
}

}  // namespace

std::vector<QzStoredMarker> TakeMarkers_InSpan(const MediaMarkerList& list, int64_t offset, int64_t length) {
  std::vector<QzStoredMarker> kept;
  const int64_t end = offset + length;
  for (const MediaMarkerEntry& entry : list) {
    if (!entry.comment.empty()) continue;  // a caption
    // Both ends count. With offset 100 and length 50, markers at 100 and 150 stay as 0 and 50,
    // while a region at 140 of length 20 ends at 160 and is dropped whole.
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
  if (!media->reader) return S_FALSE;
  MediaMarkerList list;
  const HRESULT read = media->ReadMediaMarkers(&list, FALSE);
  if (HasNoMarkersToRead(read)) return S_FALSE;
  if (FAILED(read)) return read;
  const std::vector<QzStoredMarker> kept = TakeMarkers_InSpan(list, offset, length);
  if (kept.empty()) return S_FALSE;
  return QzMarkerMeta_Create(kept, supplier);
}

CLog& TakeRender_Log() {
  static CLog log;
  return log;
}
