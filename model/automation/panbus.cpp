// Pan operations of buses: the pan mode, surround position, center and
// smoothness written through the bus track's automation interface, and the
// surround envelopes of the buses that feed the surround master.
#include "model/automation/pan.h"

#include "model/services/transport.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/mixer/qzmixer.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/automation/automationenvelopes.h"
#include "model/mixer/channelviews.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/services/undorecorder.h"
#include "model/services/timelinebusrows.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/mixer/busrowcontext.h"

namespace {

constexpr int32_t kUndoBusPanMode = 1092;
constexpr int32_t kChangePan = 10;

// The bus track context of the bus, without creating one.
STrackViewBusContext* PanComponent(QZPROJECT* project, MixerChannel* bus) {
  // The FALSE leaves a bus with no bus track context unchanged, so a null result is a normal
  // outcome that callers have to test before use.
  ChannelComponentFindArgs args{project, bus, kContextBusTrack, FALSE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&args));
}

BOOL ControlsFlag(const STrackViewBusContext* context) { return context->showAutomationControls ? TRUE : FALSE; }

}  // namespace

// Returns the mode word in force, not an HRESULT: 0 for a null bus, the old word when nothing
// changes, and the word read back from the bus when SetPan fails.
int32_t Bus_SetPanMode(MixerChannel* bus, int32_t mode) {
  if (!bus) return 0;
  QzMixerPan pan = bus->GetPan();
  // The surround bit comes from the bus, the rest from the caller. With pan.mode 9 and mode 3 the
  // word is 3 | 8 = 11; with pan.mode 1 and mode 8 it is 0, so this call can't switch surround on.
  const int32_t word = (mode & ~kPanModeSurround) | (pan.mode & kPanModeSurround);
  if (word == pan.mode) return pan.mode;
  QZPROJECT* project = App_CurrentProject;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // The write goes ahead even when no undo step opens; `step` then keeps the later undo calls
    // from touching a step this function doesn't own.
    const bool step = project && UndoBegin(project, kUndoBusPanMode, nullptr) == S_OK;
    if (step) UndoRecordMixerChannel(project, bus, kUndoChannelSurroundPan);
    pan.mode = word;
    pan.w = 0.0f;  // a new mode starts the panner's fourth value afresh; the centre gain stays
    const HRESULT hr = bus->SetPan(pan.x, pan.y, pan.depth, pan.center, pan.w, pan.mode, pan.extra);
    // A step that was opened is closed on failure too, but is marked modified just for a write
    // that succeeded.
    if (step) {
      if (SUCCEEDED(hr)) UndoMarkModified(project);
      UndoEnd(project, FALSE);
    }
    if (FAILED(hr)) return bus->GetPan().mode;
  }
  // Reached after a successful write, once the block holding the lock guard has ended.
  Project_SetChanged(project, QZCHANGE_ENVELOPES);
  Channel_NotifyOtherComponents(project, bus, kContextAll, kChangePan);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, bus);
  return word;
}

HRESULT Bus_SetSurroundPanPosition(MixerChannel* bus, float x, float y) {
  if (!bus) return E_POINTER;
  QZPROJECT* project = App_CurrentProject;
  ProjectLockGuard lock(project, QZLOCK_READ);
  STrackViewBusContext* context = PanComponent(project, bus);
  if (!context || !context->automation) return E_NOINTERFACE;
  const BOOL controls = ControlsFlag(context);
  // Read once, so that x and y are written at the same time position even while the transport
  // moves.
  const int64_t time = TransportClient_GetPosition(0);
  // x goes to the pan parameter and y to the front/back one, as two separate writes. If the first
  // fails, the second is skipped and its error is returned.
  HRESULT hr = context->automation->SetValueAt(EnvelopeType_SelectVariant(controls, kParamPan), 0, 2, time, x, TRUE);
  if (SUCCEEDED(hr))
    hr = context->automation->SetValueAt(EnvelopeType_SelectVariant(controls, kParamSurroundFrontBack), 0, 2, time, y,
                                         TRUE);
  return hr;
}

HRESULT Bus_SetSurroundPanCenter(MixerChannel* bus, float value) {
  if (!bus) return E_POINTER;
  QZPROJECT* project = App_CurrentProject;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  STrackViewBusContext* context = PanComponent(project, bus);
  if (!context || !context->automation) return E_NOINTERFACE;
  return context->automation->SetValueAtCursor(EnvelopeType_SelectVariant(ControlsFlag(context), kParamSurroundCenter),
                                               0, 2, value, TRUE);
}

HRESULT Bus_SetSurroundPanSmoothness(MixerChannel* bus, float value) {
  if (!bus) return E_POINTER;
  QZPROJECT* project = App_CurrentProject;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  STrackViewBusContext* context = PanComponent(project, bus);
  if (!context || !context->automation) return E_NOINTERFACE;
  // Smoothness has a single parameter type here, so unlike position and center it doesn't depend
  // on the context's showAutomationControls.
  return context->automation->SetValueAtCursor(kParamSurroundSmoothness, 0, 2, value, TRUE);
}

// S_OK means the list was walked, even if no bus qualified or there is no list; the result of
// creating a bus's envelopes isn't passed on.
HRESULT Project_ConvertBusPanToSurround(QZPROJECT* project) {
  if (!project) return E_POINTER;
  tQZLIST* buses = Project_GetBusList(project);
  const int32_t count = buses ? static_cast<int32_t>(buses->count) : 0;
  for (int32_t i = 0; i < count; ++i) {
    MixerChannel* bus = *QzList_Item<MixerChannel*>(buses, i);
    if (!bus || bus->GetKind() == kMixerMaster || !Project_BusFeedsSurroundMaster(project, bus)) continue;
    STrackViewBusContext* context = PanComponent(project, bus);
    if (!context || !EnvelopeList_HasSurroundPanPoints(&context->envelopes)) continue;
    // The bus's present y position is handed over as the front/back start value.
    EnvelopeList_CreateSurroundPanEnvelopes(project, &context->envelopes, bus->GetPan().y);
  }
  return S_OK;
}
