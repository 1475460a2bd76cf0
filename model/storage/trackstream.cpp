/*
 * Writes a track as one record and reads it back, either as a new track of a project or over a
 * track that already stands in a list. The header gives its own size and the byte counts of two
 * texts; the texts follow, then in the deep form the events, envelopes and type settings, then the
 * metadata items, and writer and reader must keep this order in step. New tracks and deep content
 * are built in a staged track, which is then either inserted itself or gives its content to the
 * target. Content moves by pointer, so owner references are set again.
 */
#include "model/storage/trackstream.h"
#include "model/storage/metadatarecord.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "media/metadataitems.h"
#include "model/storage/envelopestream.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/storage/eventstream.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/storage/records/trackrecords.h"
#include "model/storage/subrecordstream.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "framework/streampeek.h"
#include "model/core/videoeffectchain.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/trackmotion.h"

namespace {

constexpr int kTextMaxChars = 4096;
constexpr uint32_t kNewTrackClearedFlags = QZTRACK_F_EVENT_EXTENTS | QZTRACK_F_UNNUMBERED | QZTRACK_F_REMOVED;
// An undo puts a track's whole group state back: membership, collapse and the
// group's selection (while the track is still selected).
constexpr uint32_t kInPlaceFlags = QZTRACK_F_GROUP_MEMBER | QZTRACK_F_GROUP_HIDDEN | QZTRACK_F_GROUP_SELECTED;
constexpr int kOwnerTrack = 2;

// Counts the terminator: "abc" gives (3 + 1) * 2 = 8. Null and empty text both give 0, so the
// record cannot tell them apart.
uint32_t TextBytes(const wchar_t* text) {
  return text && text[0] ? static_cast<uint32_t>((lstrlenW(text) + 1) * sizeof(wchar_t)) : 0;
}

// Takes exact sizes and rounds nothing down. This check is what bounds the read in ReadHeader,
// which copies that many bytes over the form, so no size in the list may exceed
// sizeof(TrackHeaderForm).
bool IsHeaderSize(uint32_t size) {
  for (uint32_t known : kTrackHeaderSizes)
    if (size == known) return true;
  return false;
}

// Holds the texts of one read and releases them on every way out of the reader; a pointer taken
// from here is valid only until then.
struct Texts {
  wchar_t* name = nullptr;
  wchar_t* groupName = nullptr;
  ~Texts() {
    std::free(name);
    std::free(groupName);
  }
};

// The size is peeked, not consumed, so the full read that follows starts at the size word and
// fills the form from its first field.
HRESULT ReadHeader(IStream* stream, TrackHeaderForm* h) {
  const uint32_t size = Stream_PeekDword(stream);
  if (!IsHeaderSize(size)) return QZ_E_UNKNOWNSIZE;
  *h = TrackHeaderForm{};
  const AppPrefs& prefs = g_appPrefs;
  // Set before the read: a shorter header overwrites only its own length, and the fields after its
  // end keep these values.
  h->revision = 1;
  h->automationState = prefs.audioAutomationState;
  h->automationWriteMode = prefs.audioAutomationWriteMode;
  h->automationAdjustment = prefs.audioAutomationAdjustment;
  HRESULT hr = Stream_ReadExact(stream, h, size, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  // A stored revision of 0 counts as 1, the same as a header that ends before the field.
  if (h->revision == 0) h->revision = 1;
  return S_OK;
}

// Moves the events, envelopes and type settings read into `from` over to `to`.
void TakeContent(QZTRACK* to, QZTRACK* from) {
  // The lists are exchanged, not copied: the target's old events end up in the staged track and
  // leave the project with it.
  tQZLIST* events = to->events;
  to->events = from->events;
  from->events = events;
  // Both directions need this. An event names its track, and after the exchange each list still
  // holds events that name the other one.
  for (int i = 0; i < to->events->count; ++i) (*QzList_Item<QZEVENT*>(to->events, i))->track = to;
  for (int i = 0; i < from->events->count; ++i) (*QzList_Item<QZEVENT*>(from->events, i))->track = from;

  // Envelopes are replaced, not exchanged. The list is copied as a struct, so its owner and each
  // envelope's link to the list must be set again; the view services belong to the target and
  // outlast the copy.
  EnvelopeList_Clear(&to->envelopes);
  void* services = to->envelopes.viewServices;
  to->envelopes = from->envelopes;
  to->envelopes.ownerRecord = to;
  to->envelopes.viewServices = services;
  for (int32_t i = 0; i < EnvelopeList_Count(&to->envelopes); ++i)
    if (Envelope* e = EnvelopeList_At(&to->envelopes, i)) e->owner = &to->envelopes;
  // After the struct copy both lists name the same envelopes. The staged list is therefore reset
  // without being cleared, since clearing it would reach the envelopes the target now holds.
  from->envelopes = EnvelopeList{};
  EnvelopeList_Init(&from->envelopes, from);

  if (to->type == QZTRACK_AUDIO) {
    QZAUDIOTRACKSETTINGS& a = to->audio;
    const QZAUDIOTRACKSETTINGS& b = from->audio;
    a.recordInput = b.recordInput;
    a.recordChannelMode = b.recordChannelMode;
    a.recordInputKind = b.recordInputKind;
    a.outputSelection = b.outputSelection;
    a.reserved = b.reserved;
    a.inputAnnounce = b.inputAnnounce;
    a.volume = b.volume;
    std::memcpy(a.params, b.params, sizeof(a.params));
    std::memcpy(a.fxSends, b.fxSends, sizeof(a.fxSends));
    std::memcpy(a.busSends, b.busSends, sizeof(a.busSends));
    a.panMode = b.panMode;
    a.panType = b.panType;
    a.monitorPhase = b.monitorPhase;
    // A chain read with the record moves its graph to the target.
    if (CQzMixerTrackGraph* chain = Track_GetFxChainObject(from)) {
      // GetGraph hands out a reference of its own, which is released once the target has the
      // graph. The staged track then lets go of it, so that destroying that track does not take
      // the graph along.
      CQzAudioGraph* graph = nullptr;
      if (SUCCEEDED(chain->GetGraph(&graph)) && graph) {
        Track_SetAudioFxGraph(to, graph);
        graph->Release();
      }
      Track_SetAudioFxGraph(from, nullptr);
    }
  } else {
    QZVIDEOTRACKSETTINGS& a = to->video;
    QZVIDEOTRACKSETTINGS& b = from->video;
    std::memcpy(a.unused, b.unused, sizeof(a.unused));
    a.switches = b.switches;
    std::memcpy(a.colors, b.colors, sizeof(a.colors));
    a.compositingLevel = b.compositingLevel;
    a.videoRevision = b.videoRevision;
    // Exchanges two chains and attaches the one that arrives to the target. The chain it replaces
    // goes to the staged track; an absent chain on either side is exchanged like any other.
    auto swapChain = [&](CVideoEffectChain*& x, CVideoEffectChain*& y) {
      CVideoEffectChain* t = x;
      x = y;
      y = t;
      if (x) x->AttachAll(to, kOwnerTrack, 0);
    };
    swapChain(a.fxChain, b.fxChain);
    for (int i = 0; i < 2; ++i) {
      a.blocks[i].mode = b.blocks[i].mode;
      a.blocks[i].level = b.blocks[i].level;
      a.blocks[i].compositor = b.blocks[i].compositor;
      // Motion blocks are exchanged too, and each is attached to the track it has landed in, the
      // old one included.
      void* motion = a.blocks[i].motion;
      a.blocks[i].motion = b.blocks[i].motion;
      b.blocks[i].motion = motion;
      TrackMotion_AttachTrack(a.blocks[i].motion, to);
      TrackMotion_AttachTrack(b.blocks[i].motion, from);
      swapChain(a.blocks[i].chain, b.blocks[i].chain);
    }
  }
  to->automationValues.surroundSmoothness = from->automationValues.surroundSmoothness;
  to->automationValues.compositeLevel = from->automationValues.compositeLevel;
  to->automationValues.fadeToColor = from->automationValues.fadeToColor;
  // Mute is a bit of the track's flags, not a field of the type settings. Reading the settings
  // left it on the staged track, so it has to be carried over separately.
  if (from->flags & QZTRACK_F_MUTE)
    to->flags |= QZTRACK_F_MUTE;
  else
    to->flags &= ~QZTRACK_F_MUTE;
}

// Reads the events, the envelope list and the type settings into the track.
HRESULT ReadContent(IStream* stream, QZPROJECT* project, QZTRACK* track) {
  uint32_t count = 0;
  HRESULT hr = Stream_ReadExact(stream, &count, sizeof(count), QZ_E_SHORTRECORD);
  std::vector<QZEVENT*> read;
  // A failed read of the count ends the loop before its first round, because the condition tests
  // hr as well. An event that fails stops the rest.
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    QZEVENT* event = nullptr;
    hr = Event_LoadRecord(stream, TRUE, project, track, -1, &event, nullptr);
    // A load may succeed without giving an event; such a record is passed over and is not counted
    // in the comparison below.
    if (SUCCEEDED(hr) && event) read.push_back(event);
  }
  // The stored order is put back only when the list holds as many events as were read here: 3 read
  // and 3 listed are placed, 3 read and 2 listed stay as the loader left them.
  if (SUCCEEDED(hr) && read.size() == static_cast<size_t>(track->events->count))
    hr = Track_PlaceEventsAsRead(track, read.data(), static_cast<int>(read.size()));
  // The parts have no markers between them, so they are read in the order in which
  // Track_PersistRecord writes them.
  if (SUCCEEDED(hr)) hr = EnvelopeList_Load(stream, TRUE, project, &track->envelopes, track);
  if (SUCCEEDED(hr) && track->type == QZTRACK_AUDIO)
    hr = AudioTrack_LoadSettings(stream, TRUE, &track->audio, track);
  if (SUCCEEDED(hr) && track->type == QZTRACK_VIDEO)
    hr = VideoTrack_LoadSettings(stream, TRUE, &track->video, track);
  return hr;
}

// A fresh track record in no list, with its type settings.
HRESULT CreateStaged(QZPROJECT* project, int type, QZTRACK** out) {
  *out = nullptr;
  QZTRACK* track = nullptr;
  HRESULT hr = Track_CreateInList(&track, project, type, nullptr, -1, nullptr, nullptr, FALSE);
  // The type settings must exist before ReadContent fills them, so a track that fails this step is
  // destroyed and not handed out.
  if (SUCCEEDED(hr)) hr = Track_InitByType(project, track);
  if (FAILED(hr)) {
    Track_Destroy(track);
    return hr;
  }
  *out = track;
  return S_OK;
}

// With the oldest header the modes come from the preferences for the track's kind, and the
// automation controls flag is set from there too, over whatever the record's flags said. A track
// that is not video counts as audio here.
void ApplyAutomation(QZTRACK* track, const TrackHeaderForm& h) {
  if (h.size != kTrackHeaderSizeOldest) {
    Track_SetAutomationModes(track, h.automationState, h.automationWriteMode, h.automationAdjustment);
    return;
  }
  const AppPrefs& prefs = g_appPrefs;
  const bool audio = track->type != QZTRACK_VIDEO;
  if (audio ? prefs.audioShowAutomationCtrls : prefs.videoShowAutomationCtrls)
    track->flags |= QZTRACK_F_AUTOMATION_CTRLS;
  else
    track->flags &= ~QZTRACK_F_AUTOMATION_CTRLS;
  Track_SetAutomationModes(track, audio ? prefs.audioAutomationState : prefs.videoAutomationState,
                           audio ? prefs.audioAutomationWriteMode : prefs.videoAutomationWriteMode,
                           audio ? prefs.audioAutomationAdjustment : prefs.videoAutomationAdjustment);
}

// The stored id, unless another track of the project holds it already.
void ApplyId(QZPROJECT* project, QZTRACK* track, const TrackHeaderForm& h) {
  // Zero stands for no stored id, and the track keeps the one it has. It also keeps its own when
  // the record says 7 and another track is already 7, so ids stay unique within the project.
  if (h.id == 0) return;
  QZTRACK* holder = Project_FindTrackById(project, h.id);
  if (holder && holder != track) return;
  track->id = h.id;
}

}  // namespace

// The header is complete before anything is written, because the reader needs the byte counts and
// the item count in it to find its way through what follows.
HRESULT Track_PersistRecord(const QZTRACK* track, IStream* stream, uint32_t placement, BOOL deep) {
  if (!track || !stream) return E_POINTER;
  TrackHeaderForm h{};
  h.size = kTrackHeaderSize;
  // Armed and dirty are states of this session: every read sets dirty anew,
  // so a stored dirty bit would only make two saves of one track differ.
  h.flags = track->flags & ~(QZTRACK_F_ARMED | QZTRACK_F_DIRTY);
  h.height = track->height;
  h.type = track->type;
  h.nameBytes = TextBytes(track->name);
  h.colorIndex = track->colorIndex;
  h.placement = placement;
  h.id = track->id;
  h.revision = track->revision;
  Track_GetAutomationModes(track, &h.automationState, &h.automationWriteMode, &h.automationAdjustment);
  h.metadataItems = MetadataRecord_ItemCount(track->metadata);
  h.groupNameBytes = TextBytes(track->groupName);
  HRESULT hr = Stream_WriteAll(stream, &h, sizeof(h));
  if (SUCCEEDED(hr) && h.nameBytes) hr = Stream_WriteText(h.nameBytes, track->name, stream);
  if (SUCCEEDED(hr) && h.groupNameBytes) hr = Stream_WriteText(h.groupNameBytes, track->groupName, stream);
  if (SUCCEEDED(hr) && deep) {
    // A track without an event list still writes a count of 0, as a deep read expects the count in
    // any case.
    const uint32_t count = track->events ? static_cast<uint32_t>(track->events->count) : 0;
    hr = Stream_WriteAll(stream, &count, sizeof(count));
    for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i)
      hr = Event_PersistRecord(*QzList_Item<QZEVENT*>(track->events, static_cast<int>(i)), stream, TRUE);
    if (SUCCEEDED(hr)) hr = EnvelopeList_Persist(&track->envelopes, stream, TRUE);
    if (SUCCEEDED(hr) && track->type == QZTRACK_AUDIO)
      hr = Track_PersistAudioSettings(&track->audio, stream, TRUE, track);
    if (SUCCEEDED(hr) && track->type == QZTRACK_VIDEO) hr = VideoTrack_PersistSettings(&track->video, stream, TRUE, track);
  }
  // The items come last in both forms, and their number stands in the header, so nothing is
  // written for a track that has none.
  if (SUCCEEDED(hr) && h.metadataItems) hr = MetadataRecord_Persist(track->metadata, stream);
  // Other success codes of the stream calls are turned into S_OK.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT Track_LoadRecord(IStream* stream, BOOL deep, QZPROJECT* project, DWORD* version, int index,
                         tQZLIST* existing, QZTRACK** out) {
  if (out) *out = nullptr;
  if (!stream || !project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);

  QZTRACK* target = nullptr;
  if (existing) {
    if (index < 0 || index >= existing->count) return E_INVALIDARG;
    target = *QzList_Item<QZTRACK*>(existing, index);
    if (!target) return E_INVALIDARG;
  } else if (!project->tracks) {
    return QZ_E_NOLIST;
  }

  // The caller gets this word even when ReadHeader then refuses the size.
  if (version) *version = Stream_PeekDword(stream);
  TrackHeaderForm h;
  HRESULT hr = ReadHeader(stream, &h);
  if (FAILED(hr)) return hr;
  Texts texts;
  hr = Stream_ReadHeapText(h.nameBytes, stream, &texts.name, kTextMaxChars);
  // Shorter headers have no group name, and reading one would take bytes of the part that follows.
  if (SUCCEEDED(hr) && h.size >= kTrackHeaderSize)
    hr = Stream_ReadHeapText(h.groupNameBytes, stream, &texts.groupName, kTextMaxChars);
  if (FAILED(hr)) return hr;
  // TakeContent handles both tracks by the target's type, so a record of another type cannot be
  // applied. This check and the two below come before staging and have nothing to undo; the stream
  // then stands behind the texts, not at the end of the record.
  if (target && target->type != h.type) return QZ_E_MALFORMED;
  // A new track of a type the project has no more room for (a type this
  // program does not make has none): the caller leaves it out.
  if (!target && Project_CountTracksOfType(project, h.type) >= Project_GetTrackLimitForAdd(project, h.type))
    return QZ_E_TRACKLIMIT;
  if (!target && h.placement > QZTRACK_PLACE_APPEND) return E_UNEXPECTED;
  const uint32_t metadataItems = h.size >= 52 ? h.metadataItems : 0;
  const bool hasMetadata = metadataItems != 0;

  // Everything the record holds beyond the header is read into a staged track
  // first; the project sees it only when the whole record was read.
  QZTRACK* staged = nullptr;
  // A shallow update is the one case without a staged track, as it has no events or settings to
  // read.
  if (!target || deep) {
    hr = CreateStaged(project, h.type, &staged);
    if (FAILED(hr)) return hr;
    if (deep) hr = ReadContent(stream, project, staged);
    if (SUCCEEDED(hr) && hasMetadata) hr = MetadataRecord_Load(stream, metadataItems, staged->metadata);
    if (FAILED(hr)) {
      Track_Destroy(staged);
      return hr;
    }
  } else if (hasMetadata) {
    hr = MetadataRecord_Load(stream, metadataItems, target->metadata);
    if (FAILED(hr)) return hr;
  } else if (target->metadata) {
    // A record without items puts back a track that had none.
    target->metadata->ClearItems();
  }

  QZTRACK* track = target;
  if (target) {
    Track_SetName(project, target, texts.name);
    Track_SetGroupName(project, target, texts.groupName);
    uint32_t restored = h.flags & kInPlaceFlags;
    // Selection is no part of undo: a track deselected since keeps no group selection.
    if (!(target->flags & QZTRACK_F_SELECTED)) restored &= ~QZTRACK_F_GROUP_SELECTED;
    // Of the record's flags only these three reach an existing track; its other flags stay as they
    // are.
    target->flags = (target->flags & ~kInPlaceFlags) | restored;
    if (deep) {
      TakeContent(target, staged);
      Track_Destroy(staged);
    }
  } else {
    track = staged;
    if (texts.name) Track_SetName(project, track, texts.name);
    if (texts.groupName) Track_SetGroupName(project, track, texts.groupName);
    // The type settings, read after the header, carry the mute state.
    const uint32_t settingsMute = track->flags & QZTRACK_F_MUTE;
    track->flags = (h.flags & ~kNewTrackClearedFlags) | QZTRACK_F_DIRTY;
    if (deep) track->flags = (track->flags & ~QZTRACK_F_MUTE) | settingsMute;
    track->height = h.height;
    // With 4 tracks, an index of 2 inserts there, while -1, 9 or the append word all give 4, the
    // end of the list.
    int at = h.placement == QZTRACK_PLACE_APPEND || index < 0 || index > project->tracks->count
                 ? project->tracks->count
                 : index;
    hr = QzList_InsertList(project->tracks, at, &track, 1);
    // The track is in no list yet, so this function still has to destroy it.
    if (FAILED(hr)) {
      Track_Destroy(track);
      return hr;
    }
    Project_RenumberTracks(project);
    if (track->type == QZTRACK_VIDEO) Project_RebuildCompositingTree(project);
    Project_SetChanged(project, QZCHANGE_TRACK_LIST | QZCHANGE_MUTE_SOLO | QZCHANGE_TRACK_EVENTS);
    if (track->type == QZTRACK_AUDIO) InterlockedDecrement(&track->engineHoldCount);
  }
  track->colorIndex = h.colorIndex;
  // The oldest header leaves the track with the id and revision it already has.
  if (h.size != kTrackHeaderSizeOldest) {
    ApplyId(project, track, h);
    track->revision = h.revision;
  }
  // The settings were read into a track that stood in no project list, and in that case
  // AudioTrack_LoadSettingsAndLevels reports nothing. The report is made here, once the track is
  // in place.
  if (deep && track->type == QZTRACK_AUDIO) {
    Track_RebuildAudioGraph(project, track);
    Track_ReportLoadedAudioSettings(track);
  }
  ApplyAutomation(track, h);
  Track_MarkEventsChanged(track);
  if (out) *out = track;
  return S_OK;
}
