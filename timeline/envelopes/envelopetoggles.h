// Which envelope types the timeline shows, and the operations behind the
// envelope menus of track headers, the video bus and the event area: adding,
// removing, showing and hiding an envelope type, each edit one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automationenvelopes.h"
#include "model/core/envelope.h"

class MixerChannel;
struct QZPROJECT;
struct QZTRACK;
struct TrackViewContext;

// Undo steps the toggles open.
enum : int {
  kUndoStepAddTrackEnvelope = 93,
  kUndoStepAddSelectedTracksEnvelope = 94,
  kUndoStepRemoveTrackEnvelope = 95,
  kUndoStepRemoveSelectedTracksEnvelope = 96,
  kUndoStepRemoveBusEnvelope = 1084,
  kUndoStepAddBusEnvelope = 1085,
  kUndoStepRemoveVideoBusEnvelope = 1173,
  kUndoStepAddVideoBusEnvelope = 1174,
};

// Track_ToggleEnvelope flags.
enum : uint32_t {
  kToggleHideOnly = 0x1,  // a shown envelope that exists is hidden rather than removed
  kToggleNoAdd = 0x2,     // a missing envelope is not added
};

// Whether the key's envelopes are shown: keys 0-31, 32-63, 64-95 and 199-202
// by their visibility masks, effect keys 301-400 by the envelope's own hidden
// flag (0x8); every other key counts as hidden.
BOOL Envelope_IsTypeVisible(int32_t key, const Envelope* envelope);
// Shows or hides a key; showing also turns the show-envelopes settings on.
void Envelope_SetTypeVisible(QZPROJECT* project, int32_t key, BOOL show);

// Appends an envelope of the key with the key's range and default to `list`;
// the first point takes the automated parameter's value at the cursor. 1 for a
// key that does not suit the owner type, E_INVALIDARG for an unknown key.
inline HRESULT EnvelopeList_AddTyped(QZPROJECT* project, EnvelopeList* list, int32_t ownerType, int32_t key,
                                     CAutomationInterface* automation) {
  return EnvelopeList_CreateTyped(project, list, ownerType, key, automation);
}

// The project's video bus envelopes.
HRESULT VideoBus_AddEnvelope(QZPROJECT* project, EnvelopeList* list, int32_t key);
HRESULT VideoBus_ToggleEnvelope(QZPROJECT* project, EnvelopeList* list, int32_t key, BOOL remove);

// A mixer bus's envelopes (`list` the envelopes of the bus's track row). In
// 5.1 master-bus mode the pan keys add and remove the four surround pan envelopes.
HRESULT Bus_AddEnvelope(QZPROJECT* project, MixerChannel* bus, EnvelopeList* list, int32_t key);
HRESULT Bus_RemoveEnvelope(QZPROJECT* project, MixerChannel* bus, int32_t key);
HRESULT Bus_ToggleEnvelope(QZPROJECT* project, MixerChannel* bus, EnvelopeList* list, int32_t key, BOOL remove);

// Track envelopes. A given track that is not selected is handled alone;
// with no track or a selected one, every selected track is.
BOOL Track_HasEnvelopeForAll(QZPROJECT* project, QZTRACK* track, int32_t key);
HRESULT Track_AddEnvelopeTyped(QZPROJECT* project, QZTRACK* track, int32_t key);
// In 5.1 master-bus mode the pan keys add the four surround pan envelopes.
HRESULT Track_AddEnvelopeSurroundAware(QZPROJECT* project, QZTRACK* track, int32_t key);
HRESULT Track_AddEnvelopeForAll(QZPROJECT* project, QZTRACK* track, int32_t key);
HRESULT Track_RemoveEnvelopeTyped(QZPROJECT* project, QZTRACK* track, int32_t key);
// After a bus-send (3-28) or effect-send (64-95) envelope is added, the audio
// headers' multipurpose slider shows that send; a send at 0 first takes the
// default send level. S_FALSE for other keys.
HRESULT TrackHeader_SetSliderToEnvelope(TrackViewContext* ctx, QZTRACK* track, int32_t key);
// The track headers' side of that: the multipurpose slider of the strip's
// audio headers shows the track's bus send (busSend) or effect send at the
// index. The track list installs it when its pane is made; until then no
// strip has headers and TrackHeader_SetSliderToEnvelope answers E_INVALIDARG
// for a strip, as for one without a track list.
struct IEnvelopeSendSlider {
  virtual HRESULT ShowSend(TrackViewContext* ctx, const QZTRACK* track, BOOL busSend, int32_t index) = 0;

 protected:
  ~IEnvelopeSendSlider() = default;
};
void EnvelopeToggles_SetSendSlider(IEnvelopeSendSlider* slider);
HRESULT Track_ToggleEnvelope(QZPROJECT* project, QZTRACK* track, int32_t key, uint32_t flags);
