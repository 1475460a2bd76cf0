// The per-project undo and redo store and the undo step bracket.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZMEDIA;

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

// Program-wide undo settings handed to new stores.
struct UndoSettings {
  int32_t maxSteps;
};
extern UndoSettings g_undoSettings;

// The store itself. Steps open and close; records are not kept yet.
struct UndoBuffer {
  QZPROJECT* project;
  int32_t depth;          // nesting of UndoBegin
  int32_t opCode;         // op code of the open step
  int32_t modified;       // the open step changed the project
  int32_t recordCount;    // records of the open step
  int32_t stepCount;      // committed steps
  int32_t modifiedFlag;   // set with every recorded change, cleared on save
  int32_t autosaveFlag;   // set with every change since the last automatic save
  CQzUndoLogicalTimeStamp stamp;
  struct UndoChannelSteps* channelSteps;  // mixer channel records (persistence/undochannel.cpp)
};

// Program-wide undo state: set while an undo or redo is carried out.
extern LONG Undo_ProgramState;

HRESULT UndoBuffer_Create(QZPROJECT* project, const UndoSettings* settings);
HRESULT UndoBuffer_Free(QZPROJECT* project);

// Opens an undo step; nested calls count depth. 1 while undo is disabled.
HRESULT UndoBegin(QZPROJECT* project, int opCode, const wchar_t* stepText);
// Closes one level; the outermost commits a modified step or rolls it back.
HRESULT UndoEnd(QZPROJECT* project, BOOL rollback);
HRESULT UndoMarkModified(QZPROJECT* project);
HRESULT UndoRecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int value);
HRESULT UndoRecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int value);
HRESULT UndoRecordMedia(QZPROJECT* project, int kind, QZMEDIA* media);

// What a record call names, for the record observer.
enum UndoRecordWhat : int { kUndoRecordTrack = 1, kUndoRecordEvent, kUndoRecordMedia, kUndoRecordProjectPart };
// Test seam: called with every record taken into an open step; null: none.
typedef void (*UndoRecordObserver)(QZPROJECT* project, int what, const void* object, int kind);
void UndoBuffer_SetRecordObserver(UndoRecordObserver observer);
// Counts a record of the open step and tells the observer; 1 while undo is
// disabled, E_UNEXPECTED without an open step.
HRESULT UndoBuffer_CountRecord(QZPROJECT* project, int what, const void* object, int kind);
// Records the project's post-edit ripple record (kind 29, tag "prpl") into the
// open step; other kinds E_FAIL; 1 while undo is disabled.
HRESULT UndoRecordRipplePart(QZPROJECT* project, int kind);

// Takes a new mute and solo snapshot of the project's tracks.
HRESULT Project_CaptureMuteSoloState(QZPROJECT* project);
// Nonzero when the snapshot differs from the tracks' mute and solo bits, or when there is none.
BOOL UndoBuffer_MuteSoloDiffers(QZPROJECT* project);
// Stores the buffer's current logical time stamp in the record.
HRESULT UndoBuffer_StampRender(UndoBuffer* buffer, CQzUndoLogicalTimeStamp* record);
