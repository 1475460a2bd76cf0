// The event clipboard's records: the item kinds, the 64-byte header, the
// 140-byte head of event and envelope items, media items, the 52-byte
// summary the program places on the Windows clipboard, the two registered
// formats, and the stream forms of the header and of media items that name
// their media by path.
//
// Stand-in: the bodies of event and envelope items (takes, envelopes, audio
// and video attributes, filled by the timeline's copy in timeline/edit) live
// in this process only; the system clipboard's stream form of items with a
// body, and of media items that carry a whole media record, answers
// E_NOTIMPL until the stored body records replace it.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

struct tQZLIST;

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
  int32_t sourceTrack;
  int32_t reserved20;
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

// An event or envelope item as the list holds it. The body (takes,
// envelopes, audio and video attributes) belongs to the copy that made the
// item and is freed through its hook.
struct ClipEventItem {
  ClipEventHead head;
  wchar_t* name;  // owned; null without a name
  void* body;
  void (*freeBody)(void* body);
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
// The same with a body the item then owns (freed through `freeBody` on failure too).
HRESULT EventClipboard_AppendEventItemWithBody(tQZLIST* list, const ClipEventHead& head, const wchar_t* name,
                                               void* body, void (*freeBody)(void*));
HRESULT EventClipboard_AppendMediaItem(tQZLIST* list, const wchar_t* path, double frameRate);
// Puts a header computed from the items first (replacing one already there).
HRESULT EventClipboard_AddHeader(tQZLIST* list, int64_t selectionStart, int64_t selectionLength);

int ClipItem_Compare(void* context, const void* a, const void* b);
void EventClipboard_Summarize(const tQZLIST* list, ClipSummary* out);
void EventClipboard_BuildMetaData(ClipMetaData* record, const tQZLIST* list);
bool EventClipboard_HasSeveralSourceTracks(const tQZLIST* list);

int64_t Stream_Tell(IStream* stream);
HRESULT EventClipboard_SaveToStream(const tQZLIST* list, IStream* stream);
HRESULT EventClipboard_LoadFromStream(tQZLIST* list, IStream* stream);
