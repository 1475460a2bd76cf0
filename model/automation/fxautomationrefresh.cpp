/*
 * Pushes the FX envelope values at the transport cursor into plug-ins while the transport is
 * stopped. One function tests the refresh bits, then walks the audio tracks and after them the
 * buses, using a single cursor position for all of them. Envelope lists whose automation mode is
 * off are passed over.
 */
#include "model/automation/fxautomationrefresh.h"

#include "kernel/mixer/qzmixer.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/fxenvelopes.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/hostmixer.h"
#include "model/services/timelineview.h"
#include "model/services/transport.h"

namespace {

constexpr uint32_t kRefreshFxAutomation = 0x800000;
constexpr uint32_t kRefreshCursorMoved = 0x4000000;

// A bus's envelopes and automation are reached through its track view context; the caller skips a
// bus that has none.
STrackViewBusContext* FxAutomationRefreshBusContext(QZPROJECT* project, MixerChannel* bus) {
  ChannelComponentFindArgs find{project, bus, kContextBusTrack, FALSE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
}

}  // namespace

void Project_ApplyFxAutomationOnRefresh(const uint32_t words[4]) {
  if (!words || !(words[1] & (kRefreshFxAutomation | kRefreshCursorMoved))) return;
  QZPROJECT* project = App_CurrentProject;
  if (!project || !TrackView_Current || TransportClient_IsPlaying()) return;
  const int64_t cursor = TransportClient_GetPosition(0);
  // The 64-bit position travels as two 32-bit halves, low first: 0x100000002 is sent as 2 and 1.
  // This comes before the HostMixer_IsHeld test, so control surfaces follow the cursor even when
  // no plug-in is updated.
  if (words[1] & kRefreshCursorMoved)
    ControlSurface_NotifyChange(kChangeKindPosition, kChangeScopeNone, kChangeMaskNone, nullptr, static_cast<uint32_t>(cursor), static_cast<uint32_t>(cursor >> 32));
  if (!HostMixer_IsHeld()) return;
  for (int32_t i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track && track->type == QZTRACK_AUDIO && (track->flags & 0x80) && track->automation &&
        track->automation->GetAutomationMode() != kAutomationOff)
      EnvelopeList_ApplyFxEnvelopesToPlugins(&track->envelopes, cursor);
  }
  const tQZLIST* buses = Project_GetBusList(project);
  for (int32_t i = 0; buses && i < buses->count; ++i) {
    MixerChannel* bus = *QzList_Item<MixerChannel*>(buses, i);
    if (!bus || bus->GetKind() == kMixerVideoBus) continue;
    STrackViewBusContext* context = FxAutomationRefreshBusContext(project, bus);
    if (context && context->automation && context->automation->GetAutomationMode() != kAutomationOff)
      EnvelopeList_ApplyFxEnvelopesToPlugins(&context->envelopes, cursor);
  }
}
