// The GUI thread's side of an Undo or Redo job. Transferring a step may meet
// a hold: the step was recorded by a recording that still runs, or it touches
// the mixer while the mixer runs, or mixer changes are still pending. The GUI
// side resolves the hold (stops the transport, takes the mixer graph down,
// applies the pending changes) and the job goes on. When the job ends, the
// GUI side brings the project and its windows up to what the steps touched.
// The windows belong to the layers above; they reach the job through
// IUndoJobWindows, which the shell installs at start-up.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct UndoStepFile;

struct IUndoJobWindows {
  // The main timeline's focus track index; -1 without a timeline.
  virtual int32_t FocusTrackIndex() = 0;
  // The timeline paints off-screen while the job runs, and shows the result at its end.
  virtual void BeginTimelineUpdate() = 0;
  virtual void EndTimelineUpdate() = 0;
  // The timeline's selection follows the events the steps restored.
  virtual void SyncSelectedEvents() = 0;
  // The focus track stays on a track that exists: `newLast` the new last
  // index when the remembered focus lies beyond it, else -1.
  virtual void ClampFocusTrack(int32_t rememberedFocus, int32_t newLast) = 0;
  virtual void InvalidateTimeline() = 0;
  // Stops playback, recording and previews; S_OK when everything stopped.
  virtual HRESULT StopTransport() = 0;
  // The video preview's outputs render nothing while tracks come and go (counted).
  virtual void HoldPreviewOutputs() = 0;
  virtual void ReleasePreviewOutputs() = 0;
  // The preview takes the project's restored video settings.
  virtual void ShowProjectInPreview(QZPROJECT* project) = 0;
  // The main timeline's marker bars take the restored marker lists.
  virtual void RebuildMarkerBars() = 0;
  // The main timeline's rulers and the time display show the project's
  // restored time format (its frame rate among it), the transport held still.
  virtual void ShowTimeFormat(QZPROJECT* project) = 0;
  // The plug-in chain window reads its chain again (buses' and channels' chains came back).
  virtual void RefreshChainWindow() = 0;
  // Every audio track's input monitoring follows its restored arming and monitoring mode.
  virtual void ReapplyMonitorModes(QZPROJECT* project) = 0;
  // An edit a tool window holds pending (the plug-in chain window's changed
  // plug-in) becomes its undo step, before an Undo or Redo looks at the history.
  virtual void CommitPendingEdits() = 0;
  // The windows that edit one event let go of it before a job's steps run.
  virtual void ReleaseTargets() = 0;

 protected:
  ~IUndoJobWindows() = default;
};

// Installs the windows (null takes them back). Without them the job brings
// the project up to date and no window is told.
void UndoJobWindows_Install(IUndoJobWindows* windows);
IUndoJobWindows* UndoJobWindows_Get();
// The installed windows commit their pending edits; nothing without them.
void UndoJobWindows_CommitPendingEdits();
void UndoJobWindows_ReleaseTargets();

// What the GUI side keeps across the rounds of one job.
struct UndoJobGuiState {
  int32_t trackCount;    // the project's tracks when the job was queued
  int32_t focusTrack;    // the timeline's focus track then
  int32_t stops;         // transport stops made for holds
  int32_t holdRounds;    // holds resolved so far
  BOOL timelineUpdate;   // the timeline's off-screen update was begun
};

// How many holds one job resolves before it gives up with QZ_E_UNDOSTILLHELD
// (a transport that does not stop would otherwise hold it for ever).
constexpr int32_t kUndoMaxHoldRounds = 8;

// At queueing: remembers the track count and focus and begins the
// timeline's off-screen update.
void UndoJobGui_Begin(QZPROJECT* project, UndoJobGuiState* state);
// The job's transfer returned QZ_S_UNDOHELD for `source`: resolves the hold.
// S_OK when the job may run again; QZ_E_UNDOSTILLHELD when the hold remains;
// another failure of the stop or the mixer.
HRESULT UndoJobGui_ResolveHold(QZPROJECT* project, UndoStepFile* source, UndoJobGuiState* state);
// The job's end with the accumulated change mask and the job's result:
// rebuilds what the steps touched, releases the holds, marks the refresh
// bits, tells the frame about restored media and ends the timeline update.
// A failure other than a cancel or a remaining hold clears the edit history.
// Returns the result (the audio opens' failure when that is the first).
HRESULT UndoJobGui_Finish(QZPROJECT* project, UndoStepFile* source, uint32_t mask, HRESULT result,
                          UndoJobGuiState* state);
