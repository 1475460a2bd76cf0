/*
 * Captures one mute and solo word per track, in list order, together with the buffer's stamp.
 */
#include "persistence/undologicalstate.h"

#include <vector>

#include "model/core/project.h"
#include "model/core/track.h"

HRESULT UndoStore_StampRender(const UndoBuffer* buffer, CQzUndoLogicalTimeStamp* stamp, CQzUndoMuteSoloState* muteSolo) {
  if (!buffer || !stamp || !muteSolo) return E_POINTER;
  std::vector<uint32_t> words;
  const QZPROJECT* project = buffer->project;
  const tQZLIST* tracks = project ? project->tracks : nullptr;
  try {
    for (int32_t i = 0; tracks && i < tracks->count; ++i) {
      const QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
      // A null entry still takes a word, so later tracks keep their places.
      words.push_back(track ? track->flags & (QZTRACK_F_MUTE | QZTRACK_F_SOLO) : 0);
    }
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // Assign can fail, so it comes before the stamp is set.
  HRESULT hr = muteSolo->Assign(words.data(), static_cast<int32_t>(words.size()));
  if (FAILED(hr)) return hr;
  stamp->Set(buffer->stamp.Value());
  return S_OK;
}
