/*
 * Keeps an owned copy of the tracks' mute and solo words and compares it, together with the
 * history stamp, between two states.
 */
#include "model/services/undostate.h"

#include <new>

void CQzUndoMuteSoloState::Clear() {
  delete[] words_;
  words_ = nullptr;
  count_ = 0;
  captured_ = false;
}

// Ignores captured_: a cleared state equals one captured from zero tracks.
bool CQzUndoMuteSoloState::Equals(const CQzUndoMuteSoloState& other) const {
  if (count_ != other.count_) return false;
  for (int i = 0; i < count_; ++i)
    if (words_[i] != other.words_[i]) return false;
  return true;
}

HRESULT CQzUndoMuteSoloState::Assign(const uint32_t* words, int32_t count) {
  if (count < 0 || (count > 0 && !words)) return E_INVALIDARG;
  // Copied before the old array is deleted, so a failed allocation changes nothing and words may
  // point into the current array.
  uint32_t* copy = count ? new (std::nothrow) uint32_t[count] : nullptr;
  if (count && !copy) return E_OUTOFMEMORY;
  for (int32_t i = 0; i < count; ++i) copy[i] = words[i];
  delete[] words_;
  words_ = copy;
  count_ = count;
  captured_ = true;
  return S_OK;
}

BOOL UndoLogicalState_Equals(const CQzUndoLogicalTimeStamp& stampA, const CQzUndoMuteSoloState& muteSoloA,
                             const CQzUndoLogicalTimeStamp& stampB, const CQzUndoMuteSoloState& muteSoloB) {
  return stampA == stampB && muteSoloA.Equals(muteSoloB) ? TRUE : FALSE;
}
