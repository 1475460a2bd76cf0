/*
 * Copies a mix plan without its events, works out which tracks are heard in it, and compares two
 * plans in two layers. The shape layer covers what the mix is built from: owners, routing,
 * envelopes, effect graphs and the 5.1 low-pass settings. The value layer covers the numbers and
 * switches that can change under an unchanged shape. Callers ask for the shape first, as the value
 * comparison pairs tracks, buses and sends by their place in the lists.
 */
#include "audio/engine/mixing/mixsettings.h"

#include <algorithm>
#include <new>

namespace {

bool SameSendShape(const MixPlanSend& a, const MixPlanSend& b) {
  // The level envelope is compared by pointer: putting another envelope on the send changes the
  // shape, while editing points within the same one does not.
  return a.bus == b.bus && a.levelEnvelope == b.levelEnvelope && a.unpanned == b.unpanned &&
         a.preFader == b.preFader && a.followsPan == b.followsPan;
}

bool SameSendsShape(const std::vector<MixPlanSend>& a, const std::vector<MixPlanSend>& b) {
  // Given both ends, std::equal also returns false for lists of different lengths, so adding or
  // removing a send changes the shape.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), &SameSendShape);
}

bool SameSendValues(const MixPlanSend& a, const MixPlanSend& b) { return a.gain == b.gain && a.pan == b.pan; }

bool SameSendsValues(const std::vector<MixPlanSend>& a, const std::vector<MixPlanSend>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), &SameSendValues);
}

bool SameTrackShape(const MixPlanTrack& a, const MixPlanTrack& b) {
  // The owner is part of the shape, so the same tracks in another order do not match.
  return a.owner == b.owner && a.output == b.output && SameSendShape(a.outputSend, b.outputSend) &&
         SameSendsShape(a.sends, b.sends) && a.volumeEnvelope == b.volumeEnvelope &&
         a.panEnvelope == b.panEnvelope && a.frontBackEnvelope == b.frontBackEnvelope &&
         a.smoothnessEnvelope == b.smoothnessEnvelope && a.centreEnvelope == b.centreEnvelope &&
         a.muteEnvelope == b.muteEnvelope && a.fxGraph == b.fxGraph;
}

bool SameBusShape(const MixPlanBus& a, const MixPlanBus& b) {
  return a.hardware == b.hardware && a.output == b.output && SameSendsShape(a.sends, b.sends) &&
         a.volumeEnvelope == b.volumeEnvelope && a.panEnvelope == b.panEnvelope &&
         a.frontBackEnvelope == b.frontBackEnvelope && a.smoothnessEnvelope == b.smoothnessEnvelope &&
         a.centreEnvelope == b.centreEnvelope && a.muteEnvelope == b.muteEnvelope && a.fxGraph == b.fxGraph &&
         a.fxPostVolume == b.fxPostVolume;
}

}  // namespace

HRESULT MixSettings_CopyPlan(const MixPlan& from, MixPlan* to) {
  try {
    // The copy is built in a local and moved out at the end, so `*to` keeps its old plan when
    // memory runs out halfway.
    MixPlan copy;
    copy.format = from.format;
    copy.buses = from.buses;
    copy.master = from.master;
    copy.dimGain = from.dimGain;
    copy.live = from.live;
    copy.recording = from.recording;
    copy.surround = from.surround;
    copy.lfeCutoff = from.lfeCutoff;
    copy.lfeQuality = from.lfeQuality;
    copy.preFaderSendsListenToMute = from.preFaderSendsListenToMute;
    copy.postFaderSendsSkipPan = from.postFaderSendsSkipPan;
    copy.cursorFrame = from.cursorFrame;
    copy.fxSendBase = from.fxSendBase;
    copy.tracks.reserve(from.tracks.size());
    for (const MixPlanTrack& t : from.tracks) {
      MixPlanTrack settings = t;
      settings.events.clear();
      // clear() alone keeps the vector's capacity; this asks for the memory to be given back too.
      settings.events.shrink_to_fit();
      copy.tracks.push_back(std::move(settings));
    }
    *to = std::move(copy);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT MixSettings_Hearing(const MixPlan& plan, std::vector<TrackHearing>* out) {
  // One soloed track bears on all the others, so this is settled over the whole plan before any
  // single track is judged.
  const bool anySolo =
      std::any_of(plan.tracks.begin(), plan.tracks.end(), [](const MixPlanTrack& t) { return t.solo; });
  try {
    out->assign(plan.tracks.size(), TrackHearing{});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (size_t i = 0; i < plan.tracks.size(); ++i) {
    const HRESULT hr = TrackShares_Hearing(plan, plan.tracks[i], anySolo, &(*out)[i]);
    // Tracks after the failing one still have default entries here, so `out` is of use only after
    // S_OK.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

bool MixSettings_SameShape(const MixPlan& a, const MixPlan& b) {
  // Of the format only the sample rate counts. The plan's `live`, `recording` and `cursorFrame`
  // are compared neither here nor among the values.
  return a.format.nSamplesPerSec == b.format.nSamplesPerSec && a.surround == b.surround &&
         a.lfeCutoff == b.lfeCutoff && a.lfeQuality == b.lfeQuality && a.fxSendBase == b.fxSendBase &&
         std::equal(a.tracks.begin(), a.tracks.end(), b.tracks.begin(), b.tracks.end(), &SameTrackShape) &&
         std::equal(a.buses.begin(), a.buses.end(), b.buses.begin(), b.buses.end(), &SameBusShape) &&
         SameBusShape(a.master, b.master);
}

bool MixSettings_SameTrackValues(const MixPlanTrack& a, const MixPlanTrack& b) {
  // The numbers are compared exactly, without tolerance: a volume going from 0.5 to 0.5001 already
  // counts as a change.
  return a.volume == b.volume && a.pan == b.pan && a.panLaw == b.panLaw && a.panY == b.panY &&
         a.centre == b.centre && a.speakerMask == b.speakerMask && a.mute == b.mute && a.solo == b.solo &&
         SameSendValues(a.outputSend, b.outputSend) && SameSendsValues(a.sends, b.sends);
}

bool MixSettings_SameBusValues(const MixPlanBus& a, const MixPlanBus& b) {
  return a.volume == b.volume && a.rightVolume == b.rightVolume && a.centreVolume == b.centreVolume &&
         a.lfeVolume == b.lfeVolume && a.rearLeftVolume == b.rearLeftVolume &&
         a.rearRightVolume == b.rearRightVolume && a.pan == b.pan && a.panLaw == b.panLaw && a.mute == b.mute &&
         a.active == b.active && a.inputLeft == b.inputLeft && a.inputRight == b.inputRight && a.panY == b.panY &&
         a.centre == b.centre && a.speakerMask == b.speakerMask && SameSendsValues(a.sends, b.sends);
}

bool MixSettings_SameValues(const MixPlan& a, const MixPlan& b) {
  return a.dimGain == b.dimGain && a.preFaderSendsListenToMute == b.preFaderSendsListenToMute &&
         a.postFaderSendsSkipPan == b.postFaderSendsSkipPan &&
         std::equal(a.tracks.begin(), a.tracks.end(), b.tracks.begin(), b.tracks.end(),
                    &MixSettings_SameTrackValues) &&
         std::equal(a.buses.begin(), a.buses.end(), b.buses.begin(), b.buses.end(), &MixSettings_SameBusValues) &&
         MixSettings_SameBusValues(a.master, b.master);
}
