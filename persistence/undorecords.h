// Undo object records by tag: for every record kind, the writer that
// serialises the object its keys name (when the record is made, and again
// when Undo or Redo saves the present state into the other file), the
// restorer that applies a stored record, and the change-mask bits the kind
// contributes to an Undo or Redo.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "persistence/undostepfile.h"

struct UndoStore;
struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

enum UndoSubKind : uint32_t { kUndoChanged = 0, kUndoRemoved = 1, kUndoAdded = 2 };

// The video bus track's index key.
constexpr uint32_t kUndoVideoBusTrackKey = 0x80000000u;

// Writes the payload of the record into `out`; may change the keys (list
// kinds store their item count). S_FALSE: nothing to store.
typedef HRESULT (*UndoRecordWriter)(UndoStore* store, UndoItemHeader* item, IStream* out);
// Applies a stored record; `in` holds exactly `payloadBytes`.
typedef HRESULT (*UndoRecordRestorer)(UndoStore* store, const UndoItemHeader& item, IStream* in,
                                      uint32_t payloadBytes);

struct UndoRecordTag {
  uint32_t tag;
  UndoRecordWriter write;
  UndoRecordRestorer restore;
  uint32_t mask;
  BOOL swapsSubKind;  // Undo and Redo swap "removed" and "added"
};

// The kind of the tag, or null (E_UNEXPECTED for the caller).
const UndoRecordTag* UndoRecords_Find(uint32_t tag);

// Tags.
constexpr uint32_t kTagTrack = UndoFourCC('t', 'r', 'a', 'k');
constexpr uint32_t kTagTrackHeader = UndoFourCC('t', 'k', 'h', 'd');
constexpr uint32_t kTagTrackEvent = UndoFourCC('t', 'k', 'e', 'v');
constexpr uint32_t kTagTrackEvents = UndoFourCC('t', 'k', 'l', 's');
constexpr uint32_t kTagTrackFx = UndoFourCC('t', 'k', 'f', 'x');
constexpr uint32_t kTagTrackFxGraph = UndoFourCC('t', 'k', 'f', 'l');
constexpr uint32_t kTagTrackAudio = UndoFourCC('t', 'k', 'a', 'u');
constexpr uint32_t kTagTrackEnvelopes = UndoFourCC('t', 'k', 'e', 's');
constexpr uint32_t kTagTrackVideo = UndoFourCC('t', 'k', 'v', 'h');
constexpr uint32_t kTagTrackList = UndoFourCC('t', 'k', 'l', 'i');
constexpr uint32_t kTagTrackLayout = UndoFourCC('t', 'k', 'l', 'o');
constexpr uint32_t kTagMedia = UndoFourCC('m', 'e', 'd', ' ');
constexpr uint32_t kTagMarkers = UndoFourCC('m', 'k', 'l', 's');
constexpr uint32_t kTagCommandMarkers = UndoFourCC('c', 'm', 'l', 's');
constexpr uint32_t kTagKeyframeMarkers = UndoFourCC('k', 'm', 'l', 's');
constexpr uint32_t kTagCdMarkers = UndoFourCC('d', 'm', 'l', 's');
constexpr uint32_t kTagRipple = UndoFourCC('p', 'r', 'p', 'l');
constexpr uint32_t kTagProject = UndoFourCC('p', 'r', 'j', 'a');
constexpr uint32_t kTagProjectVideo = UndoFourCC('p', 'r', 'j', 'v');
constexpr uint32_t kTagFolderSummary = UndoFourCC('p', 'r', 'j', 'f');
constexpr uint32_t kTagSummary = UndoFourCC('p', 'r', 'j', 's');
constexpr uint32_t kTagEventGroups = UndoFourCC('e', 'g', 'l', 's');
constexpr uint32_t kTagEditCursor = UndoFourCC('e', 'd', 't', 'c');
constexpr uint32_t kTagTimeSelection = UndoFourCC('t', 's', 'e', 'l');
constexpr uint32_t kTagProjectEnvelopes = UndoFourCC('p', 'v', 'e', 's');
constexpr uint32_t kTagCamera = UndoFourCC('p', 'c', 'a', 'm');
// The project's running counters; every step starts with one.
constexpr uint32_t kTagCounters = UndoFourCC('p', 'r', 'c', 'n');
constexpr uint32_t kTagEventVideoFx = UndoFourCC('e', 'v', 'f', 'x');
constexpr uint32_t kTagEventMotion = UndoFourCC('e', 'v', 'v', 'm');
constexpr uint32_t kTagEventPanCrop = UndoFourCC('e', 'v', 'p', 'c');
constexpr uint32_t kTagMediaPool = UndoFourCC('m', 'e', 'd', 'p');
constexpr uint32_t kTagMarker = UndoFourCC('m', 'a', 'r', 'k');
constexpr uint32_t kTagCommandMarker = UndoFourCC('c', 'm', 'r', 'k');
constexpr uint32_t kTagKeyframeMarker = UndoFourCC('k', 'm', 'r', 'k');
constexpr uint32_t kTagCdMarker = UndoFourCC('d', 'm', 'r', 'k');
// The mixer.
constexpr uint32_t kTagMixer = UndoFourCC('p', 'r', 'm', ' ');
constexpr uint32_t kTagMixerLevels = UndoFourCC('p', 'r', 'm', 'l');
constexpr uint32_t kTagOutputFx = UndoFourCC('p', 'v', 'f', 'x');
constexpr uint32_t kTagBus = UndoFourCC('m', 'x', 'b', ' ');
constexpr uint32_t kTagBusRouting = UndoFourCC('m', 'x', 'b', 'l');
constexpr uint32_t kTagBusNotified = UndoFourCC('m', 'x', 'r', 'g');
constexpr uint32_t kTagBusTexts = UndoFourCC('m', 'x', 'b', 'g');
constexpr uint32_t kTagBusDevice = UndoFourCC('m', 'x', 'b', 's');
constexpr uint32_t kTagBusEnvelopes = UndoFourCC('m', 'x', 'b', 'e');
constexpr uint32_t kTagMixerChannel = UndoFourCC('m', 'x', 'c', 'h');

// Lookups the writers and restorers share: null when the key names nothing.
QZTRACK* UndoRecords_TrackAt(QZPROJECT* project, uint32_t index);
// The index key of a track in the project (-1 when it is not there).
int32_t UndoRecords_TrackIndex(QZPROJECT* project, const QZTRACK* track);
// The event the keys name: key 3-4 its identity (0: by index key 2 alone).
// `index` gets its position.
QZEVENT* UndoRecords_EventOf(QZTRACK* track, const UndoItemHeader& item, int* index);

// The parts of mixer channels that waited for the whole mixer an Undo or
// Redo restored, applied once it is (a part whose channel is still missing
// is dropped); the wait ends. The job's GUI side calls it at the job's end.
HRESULT UndoRecords_ApplyDeferredChannelParts(UndoStore* store);

// The table's families, one file each.
extern const UndoRecordTag kUndoTrackRecordKinds[];
extern const int kUndoTrackRecordKindCount;
extern const UndoRecordTag kUndoProjectRecordKinds[];
extern const int kUndoProjectRecordKindCount;
extern const UndoRecordTag kUndoMixerRecordKinds[];
extern const int kUndoMixerRecordKindCount;
extern const UndoRecordTag kUndoListRecordKinds[];
extern const int kUndoListRecordKindCount;
