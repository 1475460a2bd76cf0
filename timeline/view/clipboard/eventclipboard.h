// The event clipboard's records: the item kinds, the 64-byte header, the
// 140-byte head of event and envelope items with their bodies (envelopes,
// takes, audio and video attributes), media items, the 52-byte summary the
// program places on the Windows clipboard, the two registered formats, and
// the stream form of the whole list that travels between instances.
//
// An audio item carries the event's audio settings with a copy of its
// plug-in graph; a video item the event's whole video record: switches,
// rates, colours and undersampling with copies of its pan/crop data, motion
// record, FX chain, both edge transition chains and their envelope lists.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/take.h"

struct tQZLIST;
struct QZPROJECT;
struct QZMEDIA;

enum : int32_t {
  kClipItemHeader = 48,
  kClipItemEvent = 49,
  kClipItemEnvelope = 50,
  kClipItemMedia = 51,
};

extern const wchar_t kEventClipboardDataFormat[];
extern const wchar_t kEventClipboardMetaFormat[];

struct ClipHeader {
  int32_t kind;         // 48
  int32_t contentKind;  // 50 for exactly one envelope item and no event item, else 49
  int32_t itemCount;    // items after the header
  int32_t firstTrack;
  int32_t trackSpan;
  int32_t reserved20;
  int64_t start;
  int64_t length;
  int32_t one40;
  int32_t reserved44;
  int32_t reserved48;
  int32_t one52;
  uint8_t reserved56[8];
};
static_assert(sizeof(ClipHeader) == 64, "the clip header is 64 bytes");

#pragma pack(push, 4)
struct ClipEventHead {
  int32_t kind;  // 49 or 50
  int32_t mediaType;
  int32_t fromDescription;
  int32_t group;
  int32_t sourceTrack;  // envelope items: the owner's index (track, bus, 0 for the video bus)
  // Envelope items of a bus: its kind (Project_GetBusByKind), which the stream
  // carries here so that the owner survives the Windows clipboard; 0 in
  // every other item.
  int32_t busKind;
  uint32_t eventFlags;
  int32_t reserved28;
  int64_t start;
  int64_t length;
  int64_t position;
  double rate;
  uint8_t fades[64];
  int32_t activeTake;
  int32_t takeCount;
  int32_t nameBytes;
};
#pragma pack(pop)
static_assert(sizeof(ClipEventHead) == 140, "the event item head is 140 bytes");

// One take of an item: its media (one use in the global media list, held
// until the body is freed), its range and channels, and its own name.
struct ClipTake {
  QZMEDIA* media;
  QZTAKE pattern;  // offset, length, stream and channels; no event, media or name
  wchar_t* name;   // owned; null without a name
};

// What an event or envelope item carries after its head. Envelope times are
// relative to the item start for event items and absolute for envelope items.
struct ClipEventBody {
  uint32_t flags2;
  QZAUDIOEVENTREC audio;  // its graph (or null) is the body's own copy
  QZVIDEOEVENTREC video;  // its chains, pan/crop and lists are the body's own copies
  EnvelopeList envelopes;
  int32_t ownerBusKind;  // envelope items of a bus
  int32_t ownerTag;      // 32 a track, 5 a bus, 73 the video bus; 0 in event items
  std::vector<ClipTake> takes;
  // Envelope point clips of the envelope tool: the points in their own
  // checked form (read back by the tool, refused when damaged).
  std::vector<uint8_t> pointClip;
};

constexpr int32_t kClipOwnerTrack = 32;
constexpr int32_t kClipOwnerBus = 5;
constexpr int32_t kClipOwnerVideoBus = 73;
// Bus and video-bus envelope items carry this rate; a track's carry the
// bits of their requested length in its place.
constexpr double kClipBusOwnerRate = 1.0;

// The owner an envelope item read back from a stream belongs to (the stream
// does not carry the tag): an item with the bus rate is the video bus's when
// it is video with index 0, else a bus's; every other item is a track's.
int32_t ClipEnvelopeItem_OwnerTag(const ClipEventHead& head);

// A body with empty envelopes and no takes, or null without memory.
ClipEventBody* ClipEventBody_Create();
// Adds a take holding one use of `media` (may be null) in the global list.
HRESULT ClipEventBody_AddTake(ClipEventBody* body, QZMEDIA* media, const QZTAKE& pattern, const wchar_t* name);
// Gives back the media uses and frees everything the body owns.
void ClipEventBody_Free(ClipEventBody* body);
// Frees what a copied video record owns (chains, pan/crop, the transition
// envelope lists) and zeroes it.
void ClipVideoRecord_Free(QZVIDEOEVENTREC* record);

// An event or envelope item as the list holds it; the item owns its body.
struct ClipEventItem {
  ClipEventHead head;
  wchar_t* name;  // owned; null without a name
  ClipEventBody* body;
};

constexpr uint32_t kClipMediaByPath = 1;
constexpr uint32_t kClipMediaWhole = 2;
constexpr int kClipMediaPathChars = 260;

struct ClipMediaItem {
  int32_t kind;  // 51
  uint32_t flags;
  int32_t ownsMedia;
  void* media;
  double frameRate;
  wchar_t path[kClipMediaPathChars];
};

struct ClipMetaData {
  int32_t kindCount;
  int32_t kinds[8];
  uint32_t processId;
  int32_t itemCount;
  int32_t videoEvents;
  int32_t audioEvents;
};
static_assert(sizeof(ClipMetaData) == 52, "the clipboard summary is 52 bytes");

struct ClipSummary {
  int64_t start;
  int32_t firstTrack;
  int64_t length;
  int32_t trackSpan;
  int32_t contentKind;
  const ClipHeader* header;
};

// The registered format ids (registered on first use).
UINT EventClipboard_DataFormat();
UINT EventClipboard_MetaFormat();

// A list of item pointers, and its release (every item freed).
HRESULT EventClipboard_CreateList(tQZLIST** list);
void EventClipboard_Clear(tQZLIST* list);
void EventClipboard_DestroyList(tQZLIST* list);
// Appends an item the list then owns; E_OUTOFMEMORY frees it.
HRESULT EventClipboard_AppendEventItem(tQZLIST* list, const ClipEventHead& head, const wchar_t* name);
// The same with a body the item then owns (freed on failure too).
HRESULT EventClipboard_AppendEventItemWithBody(tQZLIST* list, const ClipEventHead& head, const wchar_t* name,
                                               ClipEventBody* body);
HRESULT EventClipboard_AppendMediaItem(tQZLIST* list, const wchar_t* path, double frameRate);
// A media item carrying the whole media record (generated media); with
// `ownsMedia` the record is destroyed with the item, also on failure.
HRESULT EventClipboard_AppendWholeMediaItem(tQZLIST* list, QZMEDIA* media, BOOL ownsMedia);
// Appends any item record the list then owns (freed on failure), and frees one.
HRESULT EventClipboard_AppendItem(tQZLIST* list, void* item);
void ClipItem_Free(void* item);
// Puts a header computed from the items first (replacing one already there).
HRESULT EventClipboard_AddHeader(tQZLIST* list, int64_t selectionStart, int64_t selectionLength);

int ClipItem_Compare(void* context, const void* a, const void* b);
void EventClipboard_Summarize(const tQZLIST* list, ClipSummary* out);
void EventClipboard_BuildMetaData(ClipMetaData* record, const tQZLIST* list);
bool EventClipboard_HasSeveralSourceTracks(const tQZLIST* list);

int64_t Stream_Tell(IStream* stream);
// Writes every item in list order; E_FAIL for a null list or stream, an
// empty list or an unknown kind. A failing item leaves the stream where it began.
HRESULT EventClipboard_SaveToStream(const tQZLIST* list, IStream* stream);
// One event or envelope item: head, name, envelopes, takes, attributes.
HRESULT ClipItem_SaveToStream(const ClipEventItem* item, IStream* stream);
// Reads a header and the items it announces, appending them to the list;
// takes find their media by path in the global media list. Reading stops at
// the first damaged item (QZ_E_SHORTRECORD, E_FAIL for a short header) and keeps
// the items read before it.
HRESULT EventClipboard_LoadFromStream(QZPROJECT* project, tQZLIST* list, IStream* stream);
HRESULT ClipItem_LoadFromStream(IStream* stream, QZPROJECT* project, tQZLIST* list);

// ---- The Windows clipboard ----

// With the clipboard opened and emptied by the caller: announces the data
// format for rendering on demand and places a fresh meta-data record.
HRESULT EventClipboard_Publish(const tQZLIST* list);
// Opens the clipboard with `window`, empties it, publishes and closes it.
HRESULT EventClipboard_PublishFrom(HWND window, const tQZLIST* list);
// WM_RENDERFORMAT (the requested format) and WM_RENDERALLFORMATS (0): writes
// the list into a block for the data format. S_FALSE for an empty list or
// another format. For all formats the clipboard is opened with `window`,
// emptied and left holding the data format alone.
HRESULT EventClipboard_Render(HWND window, const tQZLIST* list, UINT format);
// Reads the data format (placed by any instance) into `list`, replacing what
// it held. The list is left as it was when the clipboard holds no data or
// cannot be opened; a damaged payload gives its error and the list holds the
// items read before the damage.
HRESULT EventClipboard_ReadSystemClipboard(HWND window, QZPROJECT* project, tQZLIST* list);
