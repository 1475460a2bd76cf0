/*
 * Stores and reads timeline events with their fades, takes, envelopes, type-specific settings and
 * metadata. The stream has no directory: each part follows the one before, so the write order in
 * Event_PersistRecord and the read order in Event_LoadRecord must stay the same. Loading builds a
 * staged event under the project lock, then moves it into an existing record or inserts it in the
 * track. Takes are resolved against a media list and hold a counted reference to their media.
 * Video settings are likewise read aside and swapped in at the end, and moved structures then have
 * their owner pointers set again.
 */
#include "model/storage/eventstream.h"
#include "model/storage/metadatarecord.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "media/medialist.h"
#include "model/storage/envelopestream.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/storage/records/eventrecords.h"
#include "model/storage/subrecordstream.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "framework/streampeek.h"
#include "model/core/videoeffectchain.h"
#include "model/storage/eventsubrecordstream.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/takeedit.h"

namespace {

// The flag bits that pass between model and stream, applied on writing and on reading. Bits 18, 20
// to 24, 30 and 31 are clear in the mask and so stay out of the record. The 128-byte header keeps
// just the low 16 bits.
constexpr uint32_t kStoredEventFlags = 0x3E0BFFFF;
constexpr uint32_t kOldStoredEventFlags = 0xFFFF;
constexpr int kNameMaxChars = 4096;
constexpr int kPathMaxChars = 260;
// Owner kinds for the chains of a video event. VideoEvent_LoadSettings and RebindOwner attach the
// same chains and must use the same kinds.
constexpr int kOwnerEvent = 1, kOwnerFadeIn = 7, kOwnerFadeOut = 8;

}  // namespace

HRESULT VideoMotionData_Persist(const VideoMotionRecord* record, IStream* stream) {
  return MotionData_PersistVideoMotion(record, stream);
}

HRESULT VideoMotionData_Load(IStream* stream, VideoMotionRecord* record, void* owner) {
  return MotionData_LoadVideoMotion(stream, record, owner);
}

HRESULT PanCropData_Persist(const PanCropData* data, IStream* stream, int parts) {
  return MotionData_PersistPanCrop(data, stream, parts);
}

HRESULT PanCropData_Load(PanCropData* data, IStream* stream, QZEVENT* event) {
  return MotionData_LoadPanCrop(data, stream, event);
}

namespace {


// The oldest take form names its media by a former id, which media records
// no longer keep: no media matches.
QZMEDIA* FindMediaByFormerId(QZPROJECT*, int32_t) { return nullptr; }

// ---- Event record helpers ----

void FillHeader(const QZEVENT* event, EventHeaderForm* h) {
  *h = EventHeaderForm{};
  h->size = kEventHeaderSize;
  h->flags = event->flags & kStoredEventFlags;
  h->type = event->type;
  h->start = event->start;
  h->length = event->length;
  // The active take is stored as an index, since the pointer means nothing in another session.
  h->activeTake = Event_GetActiveTakeIndex(event);
  // Zero means that no name text follows the header.
  h->nameBytes = Text_StoredBytes(event->name);
  h->rate = event->rate;
  h->snapOffset = event->snapOffset;
  h->persistedWord = event->persistedWord;
  h->identity = event->identity;
  h->groupCount = event->groupCount;
  h->revision = event->revision;
  // Nonzero announces a metadata record at the end of the event; the reader relies on this count
  // to know whether one is there.
  h->metadataItems = MetadataRecord_ItemCount(event->metadata);
}

// The header of any accepted size, as the current form.
HRESULT ReadHeader(IStream* stream, EventHeaderForm* h, EventHeaderForm128* old, bool* isOld) {
  // The leading size word selects the layout. The short header is read over a cleared form, so the
  // fields it lacks are zero.
  const DWORD size = Stream_PeekDword(stream);
  *isOld = false;
  if (size == kEventHeaderSize || size == kEventHeaderSizeShort) {
    *h = EventHeaderForm{};
    return Stream_ReadExact(stream, h, size, QZ_E_SHORTRECORD);
  }
  // The 128-byte form has its own layout and is converted field by field. Fields without a
  // counterpart stay zero, and the caller takes the fade and the identity mark straight from the
  // old header.
  if (size != kEventHeaderSize128) return QZ_E_UNKNOWNSIZE;
  *isOld = true;
  HRESULT hr = Stream_ReadExact(stream, old, sizeof(*old), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  *h = EventHeaderForm{};
  h->size = old->size;
  h->flags = old->flags;
  h->type = old->type;
  h->start = old->start;
  h->length = old->length;
  h->activeTake = old->activeTake;
  h->nameBytes = old->nameBytes;
  h->rate = old->rate;
  h->snapOffset = old->snapOffset;
  h->skip = old->skip;
  h->persistedWord = old->persistedWord;
  return S_OK;
}

// The 128-byte header holds the fade inside itself and no fade record follows it. These fields
// stand in for what Event_LoadFadeRecord reads for later forms.
void ApplyOldFade(const EventHeaderForm128& old, QZFADERECORD* fade) {
  fade->flags = old.fadeFlags;
  fade->second = old.fadeSecond;
  fade->gain = old.gain;
  fade->normalizeGain = old.normalizeGain;
  std::memcpy(fade->curves, old.curves, sizeof(fade->curves));
  fade->fadeIn = old.fadeValues[0];
  fade->fadeOut = old.fadeValues[1];
  fade->savedFadeIn = old.fadeValues[2];
}

// Points everything an event owns back at the event after its record moved.
void RebindOwner(QZEVENT* event, const QZEVENT* from) {
  auto rebindList = [&](EnvelopeList& list) {
    // An owner record that points elsewhere is left alone. The envelopes' owner is set regardless,
    // because the list is embedded in the event and its address changed with the copy.
    if (list.ownerRecord == from) list.ownerRecord = event;
    for (int32_t i = 0; i < EnvelopeList_Count(&list); ++i)
      if (Envelope* e = EnvelopeList_At(&list, i)) e->owner = &list;
  };
  rebindList(event->envelopes);
  for (int i = 0; i < Event_GetTakeCount(event); ++i)
    if (QZTAKE* take = Event_GetTake(event, i)) take->event = event;
  if (event->activeTake) event->activeTake->event = event;
  if (event->type == 3) {
    QZVIDEOEVENTREC& video = event->video;
    for (EnvelopeList& list : video.transitionEnvelopes) rebindList(list);
    // Attaching again gives the chain the event's new address, with the same owner kind as when it
    // was loaded.
    if (video.fxChain) video.fxChain->AttachAll(event, kOwnerEvent, event->length);
    if (video.fadeInChain) video.fadeInChain->AttachAll(event, kOwnerFadeIn, event->length);
    if (video.fadeOutChain) video.fadeOutChain->AttachAll(event, kOwnerFadeOut, event->length);
    if (video.panCrop.owner == from) video.panCrop.owner = event;
    if (video.motion.owner == from) video.motion.owner = event;
  }
}

// Frees a staged event that never joined its track.
void DiscardStaged(QZPROJECT* project, QZEVENT* event) {
  // The graph reference is given up and its pointer cleared before Event_Free sees the event. The
  // replacing path in Event_LoadRecord does the same.
  if (event->type == 2) {
    AudioGraph_Release(event->audio.fxGraph);
    event->audio.fxGraph = nullptr;
  }
  Event_Free(project, event->track, event);
  // Event_Free empties the event but leaves the record itself, which is why Event_LoadRecord can
  // fill a freed record again. Here the record has to go too.
  Event_FreeRecord(event);
}

// Keeps a rate between 0.25 and 4: 0.1 becomes 0.25 and 9 becomes 4. The finite test comes first
// because NaN fails both comparisons and would pass through unchanged.
double ClampRate(double rate) {
  if (!std::isfinite(rate)) return 1.0;
  return rate < 0.25 ? 0.25 : rate > 4.0 ? 4.0 : rate;
}

// Gives an empty text for a missing string, so callers can pass the result on without a null test.
const wchar_t* Label(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

}  // namespace

// ---- Events ----

HRESULT Event_PersistRecord(const QZEVENT* event, IStream* stream, BOOL deep) {
  if (!event || !stream) return E_POINTER;
  EventHeaderForm header;
  FillHeader(event, &header);
  HRESULT hr = Stream_WriteAll(stream, &header, sizeof(header));
  if (SUCCEEDED(hr) && header.nameBytes) hr = Stream_WriteText(header.nameBytes, event->name, stream);
  if (SUCCEEDED(hr)) hr = Event_PersistFadeRecord(&event->fade, stream);
  // A shallow record ends its body after the fade. The reader must be given the same deep value,
  // since the header does not record it.
  if (SUCCEEDED(hr) && deep) {
    const uint32_t count = static_cast<uint32_t>(Event_GetTakeCount(event));
    hr = Stream_WriteAll(stream, &count, sizeof(count));
    for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
      const QZTAKE* take = Event_GetTake(event, static_cast<int>(i));
      // The take count is already written, so a missing take cannot be left out and fails the
      // whole record.
      hr = take ? Take_PersistForUndo(take, stream) : E_UNEXPECTED;
    }
    if (SUCCEEDED(hr)) hr = EnvelopeList_Persist(&event->envelopes, stream, TRUE);
    if (SUCCEEDED(hr) && event->type == 2) hr = Event_PersistAudioRecord(&event->audio, stream, TRUE);
    if (SUCCEEDED(hr) && event->type == 3) hr = VideoEvent_PersistSettings(&event->video, stream, TRUE);
  }
  // The metadata is written last and at either depth. Event_LoadRecord reaches it by two paths,
  // which both stand at this position in the stream.
  if (SUCCEEDED(hr) && header.metadataItems) hr = MetadataRecord_Persist(event->metadata, stream);
  return hr;
}

// Reads one event. When index names an occupied slot of the track, that event's contents are
// replaced and its address stays the same; otherwise the event is inserted in sorted order. On
// failure the staged event is discarded and the track keeps its events and flags.
HRESULT Event_LoadRecord(IStream* stream, BOOL deep, QZPROJECT* project, QZTRACK* track, int index,
                         QZEVENT** out, int* activeTake) {
  // The results are cleared before the other arguments are checked, so a caller finds no event
  // after an early error.
  if (out) *out = nullptr;
  if (activeTake) *activeTake = -1;
  if (!stream || !project || !track || !track->events) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  EventHeaderForm h;
  EventHeaderForm128 old{};
  bool isOld = false;
  HRESULT hr = ReadHeader(stream, &h, &old, &isOld);
  if (FAILED(hr)) return hr;
  // A header marked this way yields success without an event, and nothing behind the header is
  // read. Callers have to test the event as well as the result.
  if (h.skip < 0 || h.skip == 2) return hr;
  wchar_t* name = nullptr;
  hr = Stream_ReadHeapText(h.nameBytes, stream, &name, kNameMaxChars);
  if (FAILED(hr)) return hr;

  // Everything is read into a staged event; the track sees it only on success.
  const uint32_t trackFlags = track->flags;
  auto fail = [&](QZEVENT* event, HRESULT result) {
    DiscardStaged(project, event);
    track->flags = trackFlags;  // staging marked the track dirty
    return result;
  };
  QZEVENT* staged = Event_AllocRecord();
  if (!staged) {
    std::free(name);
    return E_OUTOFMEMORY;
  }
  hr = Event_Init(staged, project, track, h.type, h.start, name);
  std::free(name);
  if (FAILED(hr)) return fail(staged, hr);
  if (isOld) {
    ApplyOldFade(old, &staged->fade);
    // The extents flag is dropped for both header forms, even though the stored bits may contain
    // it.
    staged->flags = h.flags & kOldStoredEventFlags & ~QZEVENT_F_EXTENTS;
    if (!old.hasIdentity) {
      staged->identity = 0;
      staged->groupCount = 0;
    }
  } else {
    // A failure here is not returned at once. The assignments below touch just the staged event,
    // the later reads are guarded by hr, and the common test after them discards the event.
    hr = Event_LoadFadeRecord(stream, staged);
    staged->flags = h.flags & kStoredEventFlags & ~QZEVENT_F_EXTENTS;
    staged->identity = h.identity;
    staged->groupCount = h.groupCount;
    // A header without a revision, or with zero in it, starts at 1.
    staged->revision = h.revision ? h.revision : 1;
  }
  // Values a damaged record could carry outside what the model keeps.
  staged->length = h.length < 0 ? 0 : h.length;
  staged->rate = ClampRate(h.rate);
  // The limit is the corrected length, so the length has to be set first. With a length of 100, a
  // stored offset of 150 becomes 100 and one of -5 becomes 0.
  staged->snapOffset = h.snapOffset < 0 ? 0 : h.snapOffset > staged->length ? staged->length : h.snapOffset;
  staged->persistedWord = h.persistedWord;
  // Kept aside because loading the takes below changes the event.
  const int32_t revision = staged->revision;
  const uint32_t flags = staged->flags;

  bool metadataRead = false;
  if (SUCCEEDED(hr) && deep) {
    uint32_t takes = 0;
    hr = Stream_ReadExact(stream, &takes, sizeof(takes), QZ_E_SHORTRECORD);
    const BOOL global = Event_GetMediaList(staged) == MediaList_GetGlobal();
    // The active take is matched by its position in the stream. A take whose media is gone returns
    // S_FALSE and the loop continues, so the event can end up with fewer takes than the count
    // says, while later takes still compare against the right index.
    for (uint32_t i = 0; i < takes && SUCCEEDED(hr); ++i)
      hr = Event_LoadTake(stream, deep, project, staged, global, static_cast<int>(i) == h.activeTake);
    if (SUCCEEDED(hr)) hr = EnvelopeList_Load(stream, TRUE, project, &staged->envelopes, staged);
    if (SUCCEEDED(hr)) {
      if (h.type == 2) {
        hr = Event_LoadAudioRecord(stream, TRUE, &staged->audio);
      } else if (h.type == 3) {
        hr = VideoEvent_LoadSettings(stream, TRUE, project, &staged->video, staged);
      } else if (h.metadataItems) {
        hr = MetadataRecord_Load(stream, h.metadataItems, staged->metadata);
        // Stops the shared read below from taking the metadata a second time. Audio and video
        // events leave this false and read theirs there, after their own settings.
        metadataRead = true;
      }
    }
  }
  if (SUCCEEDED(hr) && h.metadataItems && !metadataRead) hr = MetadataRecord_Load(stream, h.metadataItems, staged->metadata);
  if (FAILED(hr)) return fail(staged, hr);
  // Taking in the takes bumps the revision and may touch the flags.
  staged->revision = revision;
  staged->flags = flags;

  QZEVENT* event = staged;
  // Replacing in place keeps the event's address, so pointers to it held elsewhere stay valid.
  if (index >= 0 && index < track->events->count && *QzList_Item<QZEVENT*>(track->events, index)) {
    event = *QzList_Item<QZEVENT*>(track->events, index);
    // The callback record belongs to the event already in the track and must outlive the copy,
    // which would overwrite it.
    const QZEVENTCALLBACKS engineRecord = event->callbackRecord;
    // The pan/crop window's editing cursor is view state the stored form
    // does not carry: restoring the event keeps it where the user left it.
    const int64_t panCropCursor = event->type == 3 ? event->video.panCrop.cursor : 0;
    if (event->type == 2) {
      AudioGraph_Release(event->audio.fxGraph);
      event->audio.fxGraph = nullptr;
    }
    Event_Free(project, track, event);
    // The byte copy hands over what the staged event owns: its takes, lists, chains and graph.
    // From here the staged record may be freed only as a record, because Event_Free would destroy
    // contents that now belong to the event.
    std::memcpy(static_cast<void*>(event), staged, sizeof(QZEVENT));
    event->callbackRecord = engineRecord;
    // The copied pointer does not refer to this event's own callback record, so it is set again.
    event->callbacks = &event->callbackRecord;
    if (event->type == 3) event->video.panCrop.cursor = std::clamp<int64_t>(panCropCursor, 0, event->length);
    RebindOwner(event, staged);
    Event_FreeRecord(staged);
    Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  } else {
    QZEVENT* probe = staged;
    // No position from the search means that the event goes to the end of the list.
    int at = QzList_FindSortedInsertIndexRange(track->events, &probe, 0, -1, Event_CompareOrder);
    if (at < 0) at = track->events->count;
    hr = QzList_InsertList(track->events, at, &staged, 1);
    // The list did not take the event, so it is still owned here and must be discarded.
    if (FAILED(hr)) return fail(staged, hr);
    Project_SetChanged(project, QZCHANGE_EVENTS_ADDED);
  }
  Track_MarkEventsChanged(track);
  Event_ApplyChangeRule(event);
  if (out) *out = event;
  // This is the index as stored. It can differ from the take's position in the event when takes
  // were left out.
  if (activeTake) *activeTake = h.activeTake;
  return S_OK;
}

// Puts the track's events in exactly the given order, where Event_LoadRecord places them by
// Event_CompareOrder. The count and the track of each event are checked before the first slot is
// written, so a refused call changes nothing.
HRESULT Track_PlaceEventsAsRead(QZTRACK* track, QZEVENT* const* events, int count) {
  if (!track || !track->events || (count && !events)) return E_POINTER;
  if (count != track->events->count) return E_INVALIDARG;
  for (int i = 0; i < count; ++i)
    if (!events[i] || events[i]->track != track) return E_INVALIDARG;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  for (int i = 0; i < count; ++i) *QzList_Item<QZEVENT*>(track->events, i) = events[i];
  return S_OK;
}

// ---- Video event settings ----

HRESULT VideoEvent_PersistSettings(const QZVIDEOEVENTREC* s, IStream* stream, BOOL deep) {
  if (!s || !stream) return E_POINTER;
  VideoEventForm form{};
  form.size = kVideoEventFormSize;
  form.switches = s->switches;
  form.rates[0] = s->rates[0];
  form.rates[1] = s->rates[1];
  form.persistedWord = s->persistedWord;
  form.listWord = s->listWord;
  // The fade chain counts are part of the fixed form, while the event chain has a count word of
  // its own that is written just for a deep record. A missing chain is stored as zero effects.
  form.fadeInCount = s->fadeInChain ? static_cast<uint32_t>(s->fadeInChain->Count()) : 0;
  form.fadeOutCount = s->fadeOutChain ? static_cast<uint32_t>(s->fadeOutChain->Count()) : 0;
  form.undersample = s->undersample;
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (SUCCEEDED(hr) && form.fadeInCount) hr = VideoFxChain_PersistInstances(s->fadeInChain, stream);
  if (SUCCEEDED(hr) && form.fadeOutCount) hr = VideoFxChain_PersistInstances(s->fadeOutChain, stream);
  if (FAILED(hr) || !deep) return hr;
  const uint32_t fxCount = s->fxChain ? static_cast<uint32_t>(s->fxChain->Count()) : 0;
  hr = Stream_WriteAll(stream, &fxCount, sizeof(fxCount));
  if (SUCCEEDED(hr)) hr = VideoFxChain_PersistInstances(s->fxChain, stream);
  if (SUCCEEDED(hr)) hr = VideoMotionData_Persist(&s->motion, stream);
  if (SUCCEEDED(hr)) hr = EnvelopeList_Persist(&s->transitionEnvelopes[0], stream, TRUE);
  if (SUCCEEDED(hr)) hr = EnvelopeList_Persist(&s->transitionEnvelopes[1], stream, TRUE);
  if (SUCCEEDED(hr)) hr = PanCropData_Persist(&s->panCrop, stream, -1);
  return hr;
}

HRESULT VideoEvent_LoadSettings(IStream* stream, BOOL deep, QZPROJECT* project, QZVIDEOEVENTREC* s,
                                QZEVENT* event) {
  if (!stream || !s) return E_POINTER;
  VideoEventForm form{};
  // The size is read alone because it decides how many bytes follow. The rest is then read behind
  // it, at offset 4 of the form.
  HRESULT hr = Stream_ReadExact(stream, &form.size, sizeof(form.size), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (form.size != 112 && form.size != 120 && form.size != kVideoEventFormSize) return QZ_E_SHORTRECORD;
  // Set before the second read, so a form too short to carry the value keeps 1.0 and a longer one
  // overwrites it.
  form.undersample = 1.0;
  hr = Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&form) + 4, form.size - 4, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;

  // Chains, lists and motion are read aside and replace the old ones at the end.
  CVideoEffectChain* chains[3] = {};  // fade-in, fade-out, event FX
  EnvelopeList lists[2] = {};
  // The motion records are read into fresh copies that replace the event's
  // own at the end, so a failed read leaves them as they were.
  VideoMotionRecord motion{};
  // The kind is taken from the event's own record, because the fresh record would otherwise reach
  // the loader with zero there.
  motion.kind = s->motion.kind;
  // The stored form holds the whole record (an uninitialised one as empty),
  // so it is read into an empty record, never over the event's own.
  PanCropData panCrop{};
  for (EnvelopeList& list : lists) {
    list.kind = kEnvelopeListKind;
    EnvelopeList_Init(&list, event);
  }
  const wchar_t* transition = Label(IDS_LABEL_TRANSITION);
  // A count of zero may leave the chain null. The replace step below then empties the event's
  // chain instead of swapping it.
  hr = VideoFxChain_LoadInstances(stream, static_cast<int>(form.fadeInCount), 0, &chains[0], event, kOwnerFadeIn, -1, 0,
                                  transition);
  if (SUCCEEDED(hr))
    hr = VideoFxChain_LoadInstances(stream, static_cast<int>(form.fadeOutCount), 0, &chains[1], event, kOwnerFadeOut,
                                    -1, 0, transition);
  if (SUCCEEDED(hr) && deep) {
    uint32_t fxCount = 0;
    hr = Stream_ReadExact(stream, &fxCount, sizeof(fxCount), QZ_E_SHORTRECORD);
    if (SUCCEEDED(hr))
      hr = VideoFxChain_LoadInstances(stream, static_cast<int>(fxCount), 0, &chains[2], event, kOwnerEvent, -1, 0,
                                      Label(IDS_LABEL_EVENT_FILTER));
    if (SUCCEEDED(hr)) hr = VideoMotionData_Load(stream, &motion, event);
    for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) hr = EnvelopeList_Load(stream, TRUE, project, &lists[i], event);
    if (SUCCEEDED(hr)) hr = PanCropData_Load(&panCrop, stream, event);
  }
  // Nothing in s has been changed up to here, so freeing what was read aside is enough to undo the
  // load. Deleting a null chain does nothing.
  if (FAILED(hr)) {
    for (CVideoEffectChain* chain : chains) delete chain;
    for (EnvelopeList& list : lists) EnvelopeList_Clear(&list);
    VideoMotion_FreeData(&motion, FALSE);
    EventPanCrop_FreeData(&panCrop);
    return hr;
  }
  s->switches = form.switches;
  s->rates[0] = form.rates[0];
  s->rates[1] = form.rates[1];
  s->persistedWord = form.persistedWord;
  s->listWord = form.listWord;
  s->undersample = form.undersample;
  // A chain that was read takes the slot and the old one is deleted. Without one, the existing
  // chain object is kept and emptied, since the stored event had no effects there.
  auto replace = [](CVideoEffectChain*& slot, CVideoEffectChain* chain) {
    if (chain) {
      delete slot;
      slot = chain;
    } else if (slot) {
      slot->RemoveAll();
    }
  };
  replace(s->fadeInChain, chains[0]);
  replace(s->fadeOutChain, chains[1]);
  // A shallow record says nothing about the event chain, motion, pan/crop or transition envelopes,
  // so the event keeps its own.
  if (deep) {
    replace(s->fxChain, chains[2]);
    VideoMotion_FreeData(&s->motion, FALSE);
    // The struct copy passes ownership to the event, so the local record is not freed on this
    // path. The pan/crop data and the lists are moved the same way.
    s->motion = motion;
    EventPanCrop_FreeData(&s->panCrop);
    s->panCrop = panCrop;
    // Kept video motion read back from an undo record becomes pan/crop while that is default.
    if (event && VideoMotion_HasMotion(&s->motion, 0)) Event_ConvertVideoMotion(event);
    for (int i = 0; i < 2; ++i) {
      EnvelopeList& target = s->transitionEnvelopes[i];
      EnvelopeList_Clear(&target);
      target = lists[i];
      // The envelopes still name the local list as their owner, and that list ends with this
      // function.
      for (int32_t k = 0; k < EnvelopeList_Count(&target); ++k)
        if (Envelope* e = EnvelopeList_At(&target, k)) e->owner = &target;
    }
  }
  return S_OK;
}

// ---- Takes ----

HRESULT Take_LoadRecord(IStream* stream, QZPROJECT* project, BOOL useGlobalList, QZTAKE** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stream || !project) return E_POINTER;
  const DWORD size = Stream_PeekDword(stream);
  // The fields common to every form sit at the same offsets.
  union {
    TakeFileForm file;
    TakeUndoForm undo;
    uint8_t bytes[kTakeFileFormSizeV2];
  } form{};
  // The size word alone decides how the media is named: file forms carry an id and undo forms a
  // path.
  const bool fileForm = size == kTakeFileFormSize || size == kTakeFileFormSizeV2 || size == kTakeFileFormSizeOldest;
  const bool undoForm = size == kTakeUndoFormSize || size == kTakeUndoFormSizeOld;
  if (!fileForm && !undoForm) return QZ_E_SHORTRECORD;
  HRESULT hr = Stream_ReadExact(stream, form.bytes, size, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  // Two of the file forms also carry a version that must agree with their size. The oldest file
  // form and the undo forms are accepted by size alone.
  if ((size == kTakeFileFormSize && form.file.version != kTakeFileFormVersion) ||
      (size == kTakeFileFormSizeV2 && form.file.version != kTakeFileFormVersionV2))
    return QZ_E_SHORTRECORD;
  wchar_t* name = nullptr;
  wchar_t* path = nullptr;
  hr = Stream_ReadHeapText(form.file.nameBytes, stream, &name, kNameMaxChars);
  if (SUCCEEDED(hr) && undoForm) hr = Stream_ReadHeapText(form.undo.pathBytes, stream, &path, kPathMaxChars);
  QZMEDIA* media = nullptr;
  MediaList* list = useGlobalList ? MediaList_GetGlobal() : &project->mediaList;
  if (SUCCEEDED(hr)) {
    if (size == kTakeFileFormSizeOldest) {
      media = FindMediaByFormerId(project, form.file.mediaId);
      if (!media) hr = E_FAIL;
    } else if (fileForm) {
      // A stored id has meaning just within its project, so the project's own list is searched
      // even when the global list was asked for.
      if (FAILED(project->mediaList.FindById(form.file.mediaId, &media)) || !media) hr = E_FAIL;
    } else if (path) {
      hr = list->FindOrCreateByPath(path, &media);
      if (hr == QZ_E_NOTFOUND && !media) hr = S_FALSE;  // the media is gone: no take
    }
  }
  std::free(path);
  // S_FALSE passes a FAILED test, so it is named here to stop before a take is made for missing
  // media.
  if (FAILED(hr) || hr == S_FALSE) {
    std::free(name);
    return hr;
  }
  QZTAKE* take = Take_AllocRecord();
  if (!take) {
    std::free(name);
    return E_OUTOFMEMORY;
  }
  take->tag = QZTAKE_TAG;
  take->offset = form.file.offset;
  take->length = form.file.length;
  take->media = media;
  take->streamIndex = form.file.streamIndex;
  // For these two forms the channel fields are not taken from the record, and the take keeps the
  // values it was allocated with.
  if (size != kTakeFileFormSizeV2 && size != kTakeFileFormSizeOldest) {
    take->firstChannel = form.file.firstChannel;
    take->channelCount = form.file.channelCount;
  }
  hr = Take_SetName(take, name);
  std::free(name);
  if (FAILED(hr)) {
    Take_Free(take);
    return hr;
  }
  // The reference is added after the last step that can fail, so the error paths above have none
  // to release. A take from an undo record without a path has no media and skips this.
  if (media) list->AddRef(media, 1);
  *out = take;
  return S_OK;
}

// Reads one take and gives it to the event. Missing media becomes S_FALSE, so that
// Event_LoadRecord carries on with the remaining takes; other errors end the load.
HRESULT Event_LoadTake(IStream* stream, BOOL /*deep*/, QZPROJECT* project, QZEVENT* event, BOOL useGlobalList,
                       BOOL isActive) {
  if (!stream || !event) return E_POINTER;
  QZTAKE* take = nullptr;
  HRESULT hr = Take_LoadRecord(stream, project, useGlobalList, &take);
  if (hr == E_FAIL) {
    // The record was read whole but names media the project does not hold.
    if (!Project_IsDetached(project)) QzErrorHandler_DetailsAddString(hr, Label(IDS_TAKE_MEDIA_MISSING));
    return S_FALSE;
  }
  if (FAILED(hr) || !take) return hr;
  hr = Event_InsertTake(project, event, take, TRUE, isActive);
  if (FAILED(hr)) {
    // The insertion may have made the take active before it failed, so the pointer is dropped
    // before the take is freed.
    if (event->activeTake == take) event->activeTake = nullptr;
    // Gives back the reference added in Take_LoadRecord. The list has to be chosen by the same
    // flag as there, or the count of another list would change.
    if (take->media) (useGlobalList ? MediaList_GetGlobal() : &project->mediaList)->Release(take->media);
    Take_Free(take);
    return hr;
  }
  if (event->type == 2 && take->media) {
    const QZMEDIA* media = take->media;
    const MediaStream* audio = Take_GetStream(take);
    // A take without a channel count on a stream of more than two channels is limited to two: a
    // 6-channel stream gives a count of 2. A stored count other than zero is kept.
    if (audio && audio->channels > 2 && take->channelCount == 0) take->channelCount = 2;
    const MediaStream* video = media->FindStream(3);
    const MediaStream* firstAudio = media->FindStream(2);
    // Applies to media of exactly two streams with a picture 720 or 1080 high and two-channel
    // audio. A stored index of 1 then becomes 0; with a height of 576 it would stay 1.
    if (take->streamIndex == 1 && media->streamCount == 2 && video && (video->height == 720 || video->height == 1080) &&
        firstAudio && firstAudio->channels == 2)
      take->streamIndex = 0;
  }
  return S_OK;
}
