/*
 * Packs the tracks' mute and solo bits into a temporary array that the calling function must
 * delete. Capture assigns it to the project's stored state; the comparison loads it into a local
 * state and tests that against the stored one.
 */
#include <new>

#include "model/core/project.h"
#include "model/core/track.h"
#include "persistence/undobuffer.h"

namespace {

constexpr uint32_t kMuteSoloBits = 0x3;  // solo, mute

// The mute and solo bits of every track in timeline order; null with count 0 for none.
uint32_t* CurrentMuteSolo(const QZPROJECT* project, int32_t* count, bool* failed) {
  *count = 0;
  *failed = false;
  if (!project->tracks || project->tracks->count == 0) return nullptr;
  int32_t n = project->tracks->count;
  auto* words = new (std::nothrow) uint32_t[n];
  if (!words) {
    *failed = true;
    return nullptr;
  }
  // Masking keeps the other flag bits from counting as a difference: flags 0x16 is stored as 0x2.
  for (int32_t i = 0; i < n; ++i) words[i] = (*QzList_Item<QZTRACK*>(project->tracks, i))->flags & kMuteSoloBits;
  *count = n;
  return words;
}

}  // namespace

HRESULT Project_CaptureMuteSoloState(QZPROJECT* project) {
  if (!project || !project->muteSoloState) return E_POINTER;
  int32_t count = 0;
  bool failed = false;
  uint32_t* words = CurrentMuteSolo(project, &count, &failed);
  // Leaving before Assign keeps the previously captured state untouched when memory runs out.
  if (failed) return E_OUTOFMEMORY;
  const HRESULT hr = project->muteSoloState->Assign(words, count);
  delete[] words;
  return hr;
}

BOOL UndoStore_MuteSoloDiffers(QZPROJECT* project) {
  // TRUE means "not known to be equal", so a missing capture or a failed allocation also answers
  // TRUE.
  if (!project || !project->muteSoloState || !project->muteSoloState->IsCaptured()) return TRUE;
  int32_t count = 0;
  bool failed = false;
  uint32_t* words = CurrentMuteSolo(project, &count, &failed);
  if (failed) return TRUE;
  CQzUndoMuteSoloState current;
  const HRESULT hr = current.Assign(words, count);
  delete[] words;
  return FAILED(hr) || !current.Equals(*project->muteSoloState);
}

HRESULT UndoStore_StampRender(UndoBuffer* buffer, CQzUndoLogicalTimeStamp* record) {
  if (!buffer || !record) return E_POINTER;
  record->Set(buffer->stamp.Value());
  return S_OK;
}
