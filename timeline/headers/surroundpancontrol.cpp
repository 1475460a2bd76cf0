/*
 * Draws the pan puck of a track header and runs its drag. Painting builds a throwaway control from
 * the track's values each time; a press builds one on the heap that stays in the strip's heldPan
 * until the button is released. Forwarded mouse messages make the held control call Report, which
 * opens the undo step, writes both values to the track and closes the step. Report finds its track
 * through g_drag, so that must be filled before the press is forwarded and cleared only after the
 * step is closed.
 */
#include "timeline/headers/surroundpancontrol.h"
#include "timeline/view/layout/maintimelinestate.h"

#include <windowsx.h>

#include <cstdlib>

#include "kernel/ui/qzpan.h"
#include "model/automation/automation.h"
#include "model/automation/pan.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/speakermask.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr int kUndoOpSurroundPan = 1089;

BOOL ShowsAutomation(const QZTRACK* track) { return TrackControl_ShowsAutomation(track); }

// This and FrontBackParameter switch variants on the same condition, so both axes are read and
// written as a matching pair.
int32_t PanParameter(const QZTRACK* track) { return EnvelopeType_SelectVariant(ShowsAutomation(track), kParamPan); }
int32_t FrontBackParameter(const QZTRACK* track) {
  return EnvelopeType_SelectVariant(ShowsAutomation(track), kParamSurroundFrontBack);
}

// While the project writes automation the drag holds both envelopes touched.
void Touch(QZTRACK* track, bool on) {
  CAutomationInterface* automation = track->automation;
  if (!automation || automation->GetAutomationMode() != kAutomationWrite) return;
  automation->TouchAtCursor(PanParameter(track), 0, kHeaderValueSource, on ? TRUE : FALSE, FALSE);
  automation->TouchAtCursor(FrontBackParameter(track), 0, kHeaderValueSource, on ? TRUE : FALSE, FALSE);
}

// One drag for the whole process. The track is kept as an index and looked up again at each
// report, so no track pointer is held between messages.
struct Drag {
  TrackViewContext* ctx;
  int trackIndex;
  double startX, startY;
  bool undoOpen;
};
Drag g_drag;

QZTRACK* DraggedTrack() { return g_drag.ctx ? TrackView_TrackAt(g_drag.ctx, g_drag.trackIndex) : nullptr; }

void Begin(QZTRACK* track) {
  QZPROJECT* project = track->project;
  AudioHeader_PanPosition(track, &g_drag.startX, &g_drag.startY);
  // The automation can supply its own undo operation for this parameter; 0, which also stands for
  // a track without automation, falls back to kUndoOpSurroundPan.
  int op = track->automation ? track->automation->GetUndoOp(PanParameter(track), 0) : 0;
  if (!op) op = kUndoOpSurroundPan;
  UndoBegin(project, op, nullptr);
  UndoRecordTrack(project, track, kUndoKindAudioTrackData, 0);
  g_drag.undoOpen = true;
  Touch(track, true);
}

void Write(QZTRACK* track, double x, double y) {
  CAutomationInterface* automation = track->automation;
  if (!automation) return;
  // The puck held still writes nothing.
  double nowX = 0.0, nowY = 0.0;
  AudioHeader_PanPosition(track, &nowX, &nowY);
  // The values are stored through float arguments, so both sides are narrowed before comparing. A
  // puck at 0.1 read back from a float is about 0.10000000149 as a double and would otherwise look
  // like a move.
  if (static_cast<float>(x) == static_cast<float>(nowX) && static_cast<float>(y) == static_cast<float>(nowY)) return;
  automation->SetValueAtCursor(PanParameter(track), 0, kHeaderValueSource, static_cast<float>(x), FALSE);
  automation->SetValueAtCursor(FrontBackParameter(track), 0, kHeaderValueSource, static_cast<float>(y), FALSE);
}

void End(QZTRACK* track) {
  // Makes a second call harmless: the control may already have reported its end when
  // AudioHeader_ForwardPanControl calls this again on the release. Only the first call may close
  // the undo step.
  if (!g_drag.undoOpen) return;
  g_drag.undoOpen = false;
  Touch(track, false);
  double x = 0.0, y = 0.0;
  AudioHeader_PanPosition(track, &x, &y);
  // Start and end are read the same way, so an exact comparison works. A puck dragged away and
  // back to its start counts as unmoved too.
  const bool changed = x != g_drag.startX || y != g_drag.startY;
  QZPROJECT* project = track->project;
  // A press that moved nothing leaves no step.
  if (changed) UndoMarkModified(project);
  UndoEnd(project, changed ? FALSE : TRUE);
  if (changed) Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
}

void WriteFromControl(QzPan* pan, QZTRACK* track) {
  QzPanPosition position{};
  PanInst_Message(pan, kPanMsgGetPosition, 0, reinterpret_cast<LPARAM>(&position));
  Write(track, position.x, position.y);
  TrackView_Invalidate(g_drag.ctx, kBandTrackList);
}

int Report(QzPan* pan, int32_t, void*, int code, int32_t value) {
  QZTRACK* track = DraggedTrack();
  if (!track) return 0;
  switch (code) {
    case kPanCodeBegin: Begin(track); return 1;
    case kPanCodeTrack: WriteFromControl(pan, track); return 1;
    case kPanCodeEnd: End(track); return 1;
    case kPanCodeSet:
      // A key or a click placed the puck: one edit of its own.
      Begin(track);
      WriteFromControl(pan, track);
      End(track);
      return 1;
    case kPanCodeSpeakers:
      // A speaker switched on or off: the track's channel mask follows.
      Track_SetPanMode(track, static_cast<int32_t>(ChannelMask_FromSpeakerMask(static_cast<uint32_t>(value))));
      TrackView_Invalidate(g_drag.ctx, kBandTrackList);
      return 1;
    default: return 0;
  }
}

// When PanInst_Init fails, the callers free the memory without calling PanInst_Deinit. The painter
// passes no window, the press passes the strip's.
HRESULT InitControl(QzPan* pan, const HeaderLayout* header, HWND window, int32_t id) {
  const QZTRACK* track = header->track;
  HRESULT hr = PanInst_Init(pan, 0, &header->panControl, window, id, Report, nullptr);
  if (FAILED(hr)) return hr;
  PanInst_Message(pan, kPanMsgSetLayout, 0,
                  ChannelMask_ToSpeakerMask(ChannelMask_ForOutputCount(Project_GetOutputChannelCount(track->project))));
  PanInst_Message(pan, kPanMsgSetFilm, 0, track->audio.panType == 5 ? 1 : 0);
  double x = 0.0, y = 0.0;
  AudioHeader_PanPosition(track, &x, &y);
  const QzPanPosition position{x, y, -1, ChannelMask_ToSpeakerMask(static_cast<uint32_t>(track->audio.panMode))};
  PanInst_Message(pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&position));
  PanInst_Message(pan, kPanMsgSetAutomation, 0, ShowsAutomation(track));
  // Read mode locks the puck only while the header shows automation; otherwise the drag addresses
  // the other parameter variants and stays enabled.
  const bool readOnly = ShowsAutomation(track) && track->automation &&
                        track->automation->GetAutomationMode() == kAutomationRead;
  PanInst_Message(pan, kPanMsgSetEnabled, 0, readOnly ? 0 : 1);
  return S_OK;
}

}  // namespace

void AudioHeader_PanPosition(const QZTRACK* track, double* x, double* y) {
  *x = *y = 0.0;
  if (!track || !track->automation) return;
  *x = track->automation->GetValue(PanParameter(track), 0);
  *y = track->automation->GetValue(FrontBackParameter(track), 0);
}

void AudioHeader_PaintPanControl(HDC dc, const HeaderLayout* header, bool held) {
  if (!header || !header->track || header->panControl.right <= header->panControl.left) return;
  if (header->panControlButton) {
    RECT r = header->panControl;
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &r, face);
    DeleteObject(face);
    DrawEdge(dc, &r, held ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    InflateRect(&r, -3, -3);
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old);
    return;
  }
  void* storage = std::calloc(1, PanInst_GetSize());
  auto* pan = static_cast<QzPan*>(storage);
  if (!pan) return;
  // During a drag the picture comes from the track's values, which WriteFromControl has already
  // stored, and not from the held control.
  if (SUCCEEDED(InitControl(pan, header, nullptr, 0))) {
    PanInst_Draw(pan, dc);
    PanInst_Deinit(pan);
  }
  std::free(storage);
  (void)held;
}

bool AudioHeader_PressPanControl(TrackViewContext* ctx, int trackIndex, int x, int y, bool doubleClick) {
  TrackListState* state = TrackList_GetState(ctx);
  HeaderLayout* header = TrackList_HeaderAt(ctx, trackIndex);
  if (!state || !header || !header->track || header->panControlButton || doubleClick) return false;
  // A hold still open is released first, which closes its undo step and frees its control before
  // heldPan is overwritten.
  if (state->heldPan) AudioHeader_ForwardPanControl(ctx, WM_LBUTTONUP, x, y);
  auto* pan = static_cast<QzPan*>(std::calloc(1, PanInst_GetSize()));
  if (!pan) return false;
  if (FAILED(InitControl(pan, header, ctx->window, trackIndex))) {
    std::free(pan);
    return false;
  }
  // Set after InitControl, so that a report during the setup isn't taken for part of this drag,
  // and before the button-down message, during which the control can already report its begin.
  g_drag = Drag{ctx, trackIndex, 0.0, 0.0, false};
  state->heldPan = pan;
  if (!PanInst_Message(pan, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y))) {
    PanInst_Deinit(pan);
    std::free(pan);
    state->heldPan = nullptr;
    g_drag = Drag{};
    return false;
  }
  return true;
}

void AudioHeader_ForwardPanControl(TrackViewContext* ctx, UINT message, int x, int y) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !state->heldPan) return;
  PanInst_Message(state->heldPan, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  if (message != WM_LBUTTONUP) return;
  PanInst_Deinit(state->heldPan);
  std::free(state->heldPan);
  state->heldPan = nullptr;
  // End runs before g_drag is cleared, since DraggedTrack and End both read it. This closes the
  // step even if the control did not report its end.
  if (QZTRACK* track = DraggedTrack()) End(track);
  g_drag = Drag{};
  TrackView_Invalidate(ctx, kBandTrackList);
}

bool AudioHeader_PanControlHeld(const TrackViewContext* ctx) {
  const TrackListState* state = TrackList_GetState(ctx);
  return state && state->heldPan;
}
