// Stabilizing the media of a timeline event (command CMD_EVENT_STABILIZE): the event's take
// is replaced by a take of a stabilized sub-clip of its media, analysed in a
// background job; removing stabilization gives it a take of an unstabilized
// sub-clip again. Each is one undo step.
//
// The analysis and the settings dialog belong to the media pool's
// stabilization (mediapool/stabilize/), which start-up installs through the
// two hooks below. Without an analyser, applying stabilization fails with
// kStabilizeUnavailable (its detail line names the reason) and changes
// nothing; removing stabilization needs no analyser. Without a dialog a short
// form stands in for it (profile and rolling shutter only).
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "model/video/stabilization.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;
struct QZMEDIA;

constexpr UINT kCmdStabilizeMedia = CMD_EVENT_STABILIZE;
constexpr int kUndoOpStabilizeApply = 1191;
constexpr int kUndoOpStabilizeRemove = 1192;
constexpr HRESULT kStabilizeUnavailable = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);

enum : UINT {
  IDS_STABILIZE_ALL_REFERENCES = 18549,
  IDS_STABILIZE_SUBCLIP_INSTEAD = 18550,  // "%d" the percentage the event covers
  IDS_STABILIZE_PROGRESS = 33292,
  IDS_STABILIZE_UNAVAILABLE = 46600,
};
// The settings dialog's items and answers.
constexpr WORD kStabilizeTypeCombo = 2204;
constexpr WORD kStabilizeRemoveButton = 2205;
constexpr WORD kStabilizeRollingShutter = 2206;
constexpr WORD kStabilizeNote = 2195;
enum StabilizeChoice : int { kStabilizeApply = 1, kStabilizeCancel = 2, kStabilizeRemove = 3 };

// The stabilization analyser: Begin on the GUI thread, Run on the job
// manager's worker (QZ_E_CANCELLED when stopped), then Finish (attaches the
// results to the media) or Discard on the GUI thread.
struct IStabilizeAnalyser {
  virtual HRESULT Begin(QZMEDIA* media, int streamIndex, const StabilizeSettings* settings, void** analysis) = 0;
  virtual HRESULT Run(void* analysis) = 0;
  virtual HRESULT Finish(void* analysis, QZMEDIA* media) = 0;
  virtual void Discard(void* analysis) = 0;

 protected:
  ~IStabilizeAnalyser() = default;
};
// Installs the analyser (null takes it back).
void Stabilize_SetAnalyser(IStabilizeAnalyser* analyser);

// 1 (S_FALSE) for a locked event, E_FAIL without an online video take.
HRESULT TrackView_StabilizeEventMedia(TrackViewContext* ctx, QZEVENT* event);
// The settings dialog: kStabilizeApply (the settings then hold the choice),
// kStabilizeCancel or kStabilizeRemove (offered only for media that is
// stabilized). `fresh`: the settings are a profile's, not a media's.
struct IStabilizeDialog {
  virtual int Run(HWND owner, StabilizeSettings* settings, bool canRemove, bool fresh) = 0;

 protected:
  ~IStabilizeDialog() = default;
};
// Installs the full dialog (null takes it back: the short form answers).
void Stabilize_InstallDialog(IStabilizeDialog* dialog);
int Stabilize_RunDialog(HWND owner, StabilizeSettings* settings, bool canRemove, bool fresh = false);
