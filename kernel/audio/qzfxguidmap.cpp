/*
 * Keeps two tables of id pairs in memory, one for video-editor ids and one for VST ids, and
 * rewrites ids through them. The public functions choose a table and a direction, while Register
 * and Map do the work under one shared lock: exclusive for changes, shared for lookups.
 */
#include "kernel/audio/qzfxguidmap.h"

#include <new>
#include <vector>

namespace {

struct GuidPair {
  GUID from;
  GUID to;
};

struct Mappings {
  SRWLOCK lock = SRWLOCK_INIT;
  std::vector<GuidPair> video;  // original -> video-editor id
  std::vector<GuidPair> vst;    // stored -> loaded id
};

// Built on first use, so it can be called even while other static objects are being initialised.
Mappings& Table() {
  static Mappings table;
  return table;
}

// `pairs` must be a list inside Table(), because that table's lock is the only one taken.
HRESULT Register(std::vector<GuidPair>& pairs, const GUID& from, const GUID& to) {
  Mappings& table = Table();
  AcquireSRWLockExclusive(&table.lock);
  HRESULT hr = S_OK;
  bool replaced = false;
  for (GuidPair& pair : pairs)
    if (IsEqualGUID(pair.from, from)) {
      pair.to = to;
      replaced = true;
      break;
    }
  if (!replaced) {
    try {
      pairs.push_back({from, to});
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  ReleaseSRWLockExclusive(&table.lock);
  return hr;
}

// Rewrites `id` through the pairs, forwards (from -> to) or backwards.
HRESULT Map(const std::vector<GuidPair>& pairs, GUID* id, bool forwards) {
  // Applies a single step: with A to B and B to C registered, A becomes B and not C. Backwards,
  // when two originals share one target, the pair registered first wins.
  if (!id) return E_POINTER;
  Mappings& table = Table();
  AcquireSRWLockShared(&table.lock);
  HRESULT hr = S_FALSE;
  for (const GuidPair& pair : pairs) {
    const GUID& key = forwards ? pair.from : pair.to;
    if (IsEqualGUID(key, *id)) {
      *id = forwards ? pair.to : pair.from;
      hr = S_OK;
      break;
    }
  }
  ReleaseSRWLockShared(&table.lock);
  return hr;
}

}  // namespace

HRESULT QzGraph_RegisterFxGUIDPair(const GUID& original, const GUID& video) {
  return Register(Table().video, original, video);
}

HRESULT QzGraph_RegisterVstMapping(const GUID& stored, const GUID& loaded) {
  return Register(Table().vst, stored, loaded);
}

// Both lists are emptied under one hold of the lock, so no lookup sees one cleared and the other
// still filled.
void QzGraph_ClearFxGUIDMappings() {
  Mappings& table = Table();
  AcquireSRWLockExclusive(&table.lock);
  table.video.clear();
  table.vst.clear();
  ReleaseSRWLockExclusive(&table.lock);
}

HRESULT QzGraph_MapFxGUID_OriginalToTavroVideo(GUID* id) { return Map(Table().video, id, true); }
HRESULT QzGraph_MapFxGUID_TavroVideoToOriginal(GUID* id) { return Map(Table().video, id, false); }
HRESULT QzGraph_MapFxGUID_FindVstMapping(GUID* id) { return Map(Table().vst, id, true); }
