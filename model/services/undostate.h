// The undo logical state the project keeps: the undo history's logical time
// stamp and the mute and solo state of the tracks. Together they tell whether a
// project is in a state it was in before (a cached render is valid only in its
// own state).
#pragma once

#include <windows.h>
#include <cstdint>

// A logical time stamp of the undo history; -1 means no stamp.
class CQzUndoLogicalTimeStamp {
 public:
  CQzUndoLogicalTimeStamp() : value_(-1) {}
  virtual ~CQzUndoLogicalTimeStamp() = default;
  int32_t Value() const { return value_; }
  void Set(int32_t value) { value_ = value; }
  bool operator==(const CQzUndoLogicalTimeStamp& other) const { return value_ == other.value_; }

 private:
  int32_t value_;
};

// The mute and solo state kept for undo: flag words per track.
class CQzUndoMuteSoloState {
 public:
  CQzUndoMuteSoloState() = default;
  ~CQzUndoMuteSoloState() { Clear(); }
  CQzUndoMuteSoloState(const CQzUndoMuteSoloState&) = delete;
  CQzUndoMuteSoloState& operator=(const CQzUndoMuteSoloState&) = delete;
  void Clear();
  int32_t Count() const { return count_; }
  bool Equals(const CQzUndoMuteSoloState& other) const;
  // Takes a copy of `count` flag words; E_OUTOFMEMORY leaves the state as it was.
  HRESULT Assign(const uint32_t* words, int32_t count);
  // Whether a snapshot was taken since construction or the last Clear.
  bool IsCaptured() const { return captured_; }

 private:
  int32_t count_ = 0;
  uint32_t* words_ = nullptr;
  bool captured_ = false;
};

// True when both stamps and both mute/solo captures are equal.
BOOL UndoLogicalState_Equals(const CQzUndoLogicalTimeStamp& stampA, const CQzUndoMuteSoloState& muteSoloA,
                             const CQzUndoLogicalTimeStamp& stampB, const CQzUndoMuteSoloState& muteSoloB);
