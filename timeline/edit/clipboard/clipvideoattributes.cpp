/*
 * Carries the video half of an event into a clipboard record and back. Copying out makes a record
 * with no owner, holding one part of the event, with pan/crop and FX keyframe times counted from
 * that part's start. Applying builds the chains, pan/crop data and transition envelopes aside
 * first, then swaps them in, and only then assigns the plain fields, sets the rate and marks the
 * track changed.
 */
#include "timeline/edit/clipboard/clipvideoattributes.h"

#include <algorithm>
#include <iterator>

#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/motiondata.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/edit/eventsettings.h"
#include "model/services/fxwindows.h"
#include "timeline/view/clipboard/eventclipboard.h"

namespace {

// Owner kinds of a video event's chains.
constexpr int kOwnerEventFx = 1, kOwnerFadeInChain = 7, kOwnerFadeOutChain = 8;

// A chain copy for the event, attached with the owner kind; null stays null.
HRESULT CopyChain(const CVideoEffectChain* source, QZEVENT* event, int ownerKind, CVideoEffectChain** out) {
  *out = nullptr;
  // A missing source chain is a success with a null copy, so at the swap the event loses its own
  // chain of that kind instead of keeping it.
  if (!source) return S_OK;
  HRESULT hr = CVideoEffectChain::CopyInto(out, source, -1, nullptr);
  if (FAILED(hr)) {
    // The caller gets a complete chain or null, so it can delete its whole array without asking
    // how far the copying came.
    delete *out;
    *out = nullptr;
    return hr;
  }
  (*out)->AttachAll(event, ownerKind, event->length);
  return S_OK;
}

// Whether the open video FX window of a transition kind shows the event's
// chain of that kind.
bool ShowsTransition(QZEVENT* event, int kind, VideoFxTarget* target) {
  return VideoFxWindow_GetOpenTarget(kind, target) && target->owner == event;
}

// The whole-record part of the video half: everything is copied first, so
// that a copy that cannot be made leaves the event as it was.
HRESULT ReplaceVideoParts(QZEVENT* event, const QZVIDEOEVENTREC& source) {
  QZVIDEOEVENTREC& video = event->video;
  // All three start null because the failure path deletes every entry, including those never
  // reached.
  CVideoEffectChain* chains[3] = {};
  HRESULT hr = CopyChain(source.fxChain, event, kOwnerEventFx, &chains[0]);
  if (SUCCEEDED(hr)) hr = CopyChain(source.fadeInChain, event, kOwnerFadeInChain, &chains[1]);
  if (SUCCEEDED(hr)) hr = CopyChain(source.fadeOutChain, event, kOwnerFadeOutChain, &chains[2]);
  PanCropData panCrop{};
  if (SUCCEEDED(hr)) hr = PanCropData_Copy(&panCrop, &source.panCrop, event);
  EnvelopeList lists[2] = {};
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) {
    EnvelopeList_Init(&lists[i], event);
    // The kind is the event's own; only the range and the envelopes come from the source.
    lists[i].kind = video.transitionEnvelopes[i].kind;
    lists[i].start = source.transitionEnvelopes[i].start;
    lists[i].length = source.transitionEnvelopes[i].length;
    hr = EnvelopeList_CopyFrom(&lists[i], &source.transitionEnvelopes[i], 0);
  }
  if (FAILED(hr)) {
    for (CVideoEffectChain* chain : chains) delete chain;
    EventPanCrop_FreeData(&panCrop);
    for (EnvelopeList& list : lists) EnvelopeList_Clear(&list);
    return hr;
  }

  // The FX window showing a transition of the event lets go of the old chain
  // and shows the new one; the focus goes back where it was.
  const HWND focus = GetFocus();
  VideoFxTarget shown[2] = {};
  const bool showing[2] = {ShowsTransition(event, kOwnerFadeInChain, &shown[0]),
                           ShowsTransition(event, kOwnerFadeOutChain, &shown[1])};
  CVideoEffectChain** slots[3] = {&video.fxChain, &video.fadeInChain, &video.fadeOutChain};
  // Ownership passes to the event here, so the local array must not be deleted from this point on.
  // The slots stand in the same order as the copies made above.
  for (int i = 0; i < 3; ++i) {
    delete *slots[i];
    *slots[i] = chains[i];
  }
  EventPanCrop_FreeData(&video.panCrop);
  // A plain struct assignment hands the copied data over; freeing the local as well would free it
  // twice.
  video.panCrop = panCrop;
  VideoMotion_FreeData(&video.motion, FALSE);
  if (SUCCEEDED(VideoMotion_Copy(&video.motion, &source.motion)) && video.motion.rows) video.motion.owner = event;
  for (int i = 0; i < 2; ++i) {
    // The envelopes move over without a second copy. The range is not part of that call here, so
    // it is set by hand below.
    EnvelopeList_TakeEnvelopes(&video.transitionEnvelopes[i], &lists[i]);
    video.transitionEnvelopes[i].start = lists[i].start;
    video.transitionEnvelopes[i].length = lists[i].length;
  }
  for (int i = 0; i < 2; ++i)
    if (showing[i]) VideoFxWindow_SetOpenTarget(&shown[i]);
  // GetFocus gives null when no window of this thread has the focus; then nothing is put back, so
  // the focus is not pulled in from elsewhere.
  if ((showing[0] || showing[1]) && focus && GetFocus() != focus) SetFocus(focus);
  return S_OK;
}

}  // namespace

HRESULT ClipVideoRecord_CopyFromEvent(QZVIDEOEVENTREC* out, const QZEVENT* event, int64_t cut, int64_t length) {
  if (!out || !event) return E_POINTER;
  if (event->type != QZTRACK_VIDEO) return E_INVALIDARG;
  const QZVIDEOEVENTREC& source = event->video;
  QZVIDEOEVENTREC& copy = *out;
  copy.kind = source.kind;
  copy.switches = source.switches;
  copy.rates[0] = source.rates[0];
  copy.rates[1] = source.rates[1];
  std::copy(std::begin(source.colors), std::end(source.colors), std::begin(copy.colors));
  copy.undersample = source.undersample;
  copy.persistedWord = source.persistedWord;
  copy.listWord = source.listWord;
  copy.motion = VideoMotionRecord{};
  copy.motion.kind = source.motion.kind;
  VideoMotion_Copy(&copy.motion, &source.motion);
  // The record stands apart from the event it came from, as do the pan/crop data and envelope
  // lists, which get a null owner below.
  copy.motion.owner = nullptr;
  // Keyframes before the part go when something was cut away at the front,
  // those after it when the part ends before the event.
  const int64_t low = cut == 0 ? INT64_MIN : 0;
  // With an event of length 100, cut 20 and length 50, the limits are 0 and 50: a keyframe at 30
  // moves to 10 and stays, while those at 10 and 80 land at -10 and 60 and go. With cut 0 and
  // length 100 both limits are open, so keyframes outside the event survive too.
  const int64_t high = cut + length >= event->length ? INT64_MAX : length;
  HRESULT hr = PanCropData_Copy(&copy.panCrop, &source.panCrop, nullptr);
  if (SUCCEEDED(hr)) hr = PanCropData_ShiftKeyframes(&copy.panCrop, -cut, low, high);
  const CVideoEffectChain* chains[3] = {source.fxChain, source.fadeInChain, source.fadeOutChain};
  CVideoEffectChain** copies[3] = {&copy.fxChain, &copy.fadeInChain, &copy.fadeOutChain};
  for (int i = 0; i < 3 && SUCCEEDED(hr); ++i) {
    *copies[i] = nullptr;
    if (chains[i]) hr = CVideoEffectChain::CopyInto(copies[i], chains[i], -1, nullptr);
  }
  // Only the FX chain is shifted and trimmed; the two fade chains keep their keyframes as copied.
  if (SUCCEEDED(hr) && copy.fxChain) hr = copy.fxChain->TrimKeyframes(-cut, low, high);
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) {
    EnvelopeList_Init(&copy.transitionEnvelopes[i], nullptr);
    copy.transitionEnvelopes[i].kind = source.transitionEnvelopes[i].kind;
    copy.transitionEnvelopes[i].start = source.transitionEnvelopes[i].start;
    copy.transitionEnvelopes[i].length = source.transitionEnvelopes[i].length;
    hr = EnvelopeList_CopyFrom(&copy.transitionEnvelopes[i], &source.transitionEnvelopes[i], 0);
  }
  if (FAILED(hr)) ClipVideoRecord_Free(out);
  return hr;
}

void EventClip_MarkTrackChanged(QZEVENT* event) {
  if (!event) return;
  // The revision rises even for an event on no track; the dirty bit and the project's change need
  // a track.
  Revision_Bump(event->revision);
  if (!event->track) return;
  event->track->flags |= QZTRACK_F_DIRTY;
  if (QZPROJECT* project = Event_GetProject(event)) Project_SetChanged(project, QZCHANGE_TRACK_EVENTS);
}

HRESULT EventClip_ApplyVideoRecord(QZEVENT* event, const QZVIDEOEVENTREC& source, double rate, BOOL whole) {
  if (!event) return E_POINTER;
  if (event->type != QZTRACK_VIDEO) return E_INVALIDARG;
  if (whole) {
    // This runs before the plain fields are touched, so a failed copy returns with those unchanged
    // as well.
    const HRESULT hr = ReplaceVideoParts(event, source);
    if (FAILED(hr)) return hr;
  }
  QZVIDEOEVENTREC& video = event->video;
  video.switches = source.switches;
  video.rates[0] = source.rates[0];
  video.rates[1] = source.rates[1];
  std::copy(std::begin(source.colors), std::end(source.colors), std::begin(video.colors));
  video.undersample = source.undersample;
  // Skipped for an equal rate, so the take is not rescaled for nothing.
  if (event->rate != rate) Event_SetPlaybackRate(event, rate, TRUE);
  EventClip_MarkTrackChanged(event);
  return S_OK;
}
