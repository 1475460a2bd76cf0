/*
 * Answers small questions about FX graphs, envelope lists and mixer channels, and reads combo box
 * text. Missing objects give FALSE or null instead of an error.
 */
#include "effectsui/chains/fxchainhelpers.h"

#include <cwchar>

#include "effectsui/chains/fxviewcontext.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/core/envelope.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"

BOOL FxChain_GraphSwitchedOff(CQzAudioGraph* graph) {
  return graph && graph->GetProperty(QZAUDIOGRAPH_PROP_ENABLED) == 0;
}

BOOL FxChain_ListHasEnvelopesFor(const EnvelopeList* list, int32_t slot) {
  if (!list || !list->envelopes) return FALSE;
  for (int i = 0; i < list->envelopes->count; ++i) {
    // An envelope belongs to a chain position, not to a plug-in object, so the answer holds for
    // the current order of the chain.
    const Envelope* e = *QzList_Item<Envelope*>(list->envelopes, i);
    if (e && EnvelopeKey_IsFx(e->typeKey) && e->effectSlot == slot) return TRUE;
  }
  return FALSE;
}

SProjBusContext* FindChannelComponent(MixerChannel* channel, int32_t kind, BOOL create) {
  if (!channel) return nullptr;
  const ChannelComponentFindArgs args{App_CurrentProject, channel, kind, create};
  return Channel_FindComponent(&args);
}

EnvelopeList* Bus_GetFxEnvelopeList(MixerChannel* bus) {
  SProjBusContext* component = FindChannelComponent(bus, kContextBusTrack, FALSE);
  // The kind is checked before the cast, since envelopes is a member of the bus-track component
  // type.
  if (!component || component->kind != kContextBusTrack) return nullptr;
  return &static_cast<STrackViewBusContext*>(component)->envelopes;
}

LRESULT ComboBox_GetItemText(HWND combo, int index, wchar_t* buffer) {
  if (!buffer) return CB_ERR;
  // Leaves an empty string if the message fails. The message carries no size, so the buffer must
  // have room for the whole text and its terminator.
  buffer[0] = 0;
  return SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
}

