/*
 * Keeps copied timeline items in a list of owned pointers, each to a struct that begins with its
 * kind number, and turns that list into a header, summaries and a stream form. The append
 * functions fill the list; EventClipboard_AddHeader comes after them, because it computes the
 * header from the items present and later appends do not update it. Saving writes the items in
 * list order and loading expects the header first, so a list meant for the stream needs its header
 * at index 0. EventClipboard_DestroyList frees the items and then the list.
 */
#include "timeline/view/eventclipboard.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "kernel/qzlist.h"

const wchar_t kEventClipboardDataFormat[] = L"Ulvo Tavro Data 5.0";
const wchar_t kEventClipboardMetaFormat[] = L"Ulvo Tavro Meta-Data 5.0";

namespace {

constexpr HRESULT kNotAClip = static_cast<HRESULT>(0x8004E008);
constexpr HRESULT kShortWrite = static_cast<HRESULT>(0x8004E009);
// Start value for the search for a minimum. It is still there when a list has no event or
// envelope, so users of Extent must handle that case.
constexpr int64_t kNoStart = int64_t(1) << 61;
constexpr int kMetaKinds = 8;
constexpr int32_t kAudio = 2;
constexpr int32_t kVideo = 3;

// Works for every item type because each struct has its int32_t kind at offset 0; a new item type
// must keep that layout.
int32_t KindOf(const void* item) { return *static_cast<const int32_t*>(item); }
void* ItemAt(const tQZLIST* list, int i) { return *QzList_Item<void*>(list, i); }
bool IsRanged(int32_t kind) { return kind == kClipItemEvent || kind == kClipItemEnvelope; }

// The list holds untyped pointers, so the kind selects the type to delete. A body is released only
// through its own hook, and before the item that holds the hook is deleted.
void FreeItem(void* item) {
  if (!item) return;
  switch (KindOf(item)) {
    case kClipItemHeader:
      delete static_cast<ClipHeader*>(item);
      break;
    case kClipItemEvent:
    case kClipItemEnvelope: {
      auto* event = static_cast<ClipEventItem*>(item);
      if (event->body && event->freeBody) event->freeBody(event->body);
      delete[] event->name;
      delete event;
      break;
    }
    case kClipItemMedia:
      delete static_cast<ClipMediaItem*>(item);
      break;
    default:
      break;
  }
}

// Takes ownership whatever the outcome: on failure the item is already freed, so callers must not
// touch or free it again.
HRESULT Append(tQZLIST* list, void* item) {
  if (!list) {
    FreeItem(item);
    return E_INVALIDARG;
  }
  const HRESULT hr = QzList_InsertList(list, -1, &item, 1);
  if (FAILED(hr)) FreeItem(item);
  return hr;
}

struct Extent {
  int64_t earliest = kNoStart, latest = 0;
  int32_t lowTrack = INT32_MAX, highTrack = INT32_MIN;
  int events = 0, envelopes = 0;
};

// Media items and headers are skipped. Events at 100 with length 50 on track 2 and at 120 with
// length 100 on track 5 give 100 to 220 and tracks 2 to 5. Without any ranged item the track
// limits keep their extreme start values, so callers check the counts before using them.
Extent Measure(const tQZLIST* list) {
  Extent e;
  for (int i = 0; list && i < list->count; ++i) {
    const void* item = ItemAt(list, i);
    if (!IsRanged(KindOf(item))) continue;
    const ClipEventHead& head = static_cast<const ClipEventItem*>(item)->head;
    (head.kind == kClipItemEvent ? e.events : e.envelopes)++;
    e.earliest = std::min(e.earliest, head.start);
    e.latest = std::max(e.latest, head.start + head.length);
    e.lowTrack = std::min(e.lowTrack, head.sourceTrack);
    e.highTrack = std::max(e.highTrack, head.sourceTrack);
  }
  return e;
}

int32_t ContentKind(const Extent& e) {
  return e.envelopes == 1 && e.events == 0 ? kClipItemEnvelope : kClipItemEvent;
}

HRESULT Write(IStream* stream, const void* data, ULONG size) {
  ULONG written = 0;
  const HRESULT hr = stream->Write(data, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : kShortWrite;
}

// A stream may report success and still deliver fewer bytes, so the count is compared too; data
// that ends early is answered as not being a clip.
HRESULT Read(IStream* stream, void* data, ULONG size) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(data, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : kNotAClip;
}

void SeekTo(IStream* stream, int64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = position;
  stream->Seek(to, STREAM_SEEK_SET, nullptr);
}

// Written field by field, because ownsMedia and the media pointer mean nothing outside this
// process. The path goes out at its full 260 characters, so a record has a fixed size: 4 + 4 + 8 +
// 520 = 536 bytes. LoadMediaItem must read the same fields in the same order.
HRESULT SaveMediaItem(const ClipMediaItem& item, IStream* stream) {
  if (item.flags & kClipMediaWhole) return E_NOTIMPL;
  HRESULT hr = Write(stream, &item.kind, sizeof(item.kind));
  if (SUCCEEDED(hr)) hr = Write(stream, &item.flags, sizeof(item.flags));
  if (SUCCEEDED(hr)) hr = Write(stream, &item.frameRate, sizeof(item.frameRate));
  if (SUCCEEDED(hr)) hr = Write(stream, item.path, sizeof(item.path));
  return hr;
}

HRESULT LoadMediaItem(tQZLIST* list, IStream* stream) {
  auto* item = new (std::nothrow) ClipMediaItem{};
  if (!item) return E_OUTOFMEMORY;
  HRESULT hr = Read(stream, &item->kind, sizeof(item->kind));
  if (SUCCEEDED(hr) && item->kind != kClipItemMedia) hr = E_UNEXPECTED;
  if (SUCCEEDED(hr)) hr = Read(stream, &item->flags, sizeof(item->flags));
  if (SUCCEEDED(hr)) hr = Read(stream, &item->frameRate, sizeof(item->frameRate));
  if (SUCCEEDED(hr)) hr = Read(stream, item->path, sizeof(item->path));
  if (SUCCEEDED(hr) && (item->flags & kClipMediaWhole)) hr = E_NOTIMPL;
  if (FAILED(hr)) {
    delete item;
    return hr;
  }
  // The stream may fill all 260 characters without a terminator, so the last one is forced to zero
  // before anyone reads the path as a string.
  item->path[kClipMediaPathChars - 1] = 0;
  return Append(list, item);
}

}  // namespace

UINT EventClipboard_DataFormat() {
  // Windows gives the same id to every program that registers the same name, which lets separate
  // processes exchange the data; the static registers it once per process.
  static const UINT format = RegisterClipboardFormatW(kEventClipboardDataFormat);
  return format;
}

UINT EventClipboard_MetaFormat() {
  static const UINT format = RegisterClipboardFormatW(kEventClipboardMetaFormat);
  return format;
}

HRESULT EventClipboard_CreateList(tQZLIST** list) {
  if (!list) return E_INVALIDARG;
  return QzList_CreateEx(list, sizeof(void*), 16, 16, 0);
}

void EventClipboard_Clear(tQZLIST* list) {
  if (!list) return;
  // The items go first, since deleting the list entries would lose the only pointers to them. The
  // list itself stays usable.
  for (int i = 0; i < list->count; ++i) FreeItem(ItemAt(list, i));
  QzList_DeleteList(list, 0, list->count, 0);
}

void EventClipboard_DestroyList(tQZLIST* list) {
  EventClipboard_Clear(list);
  if (list) QzList_Destroy(list);
}

HRESULT EventClipboard_AppendEventItem(tQZLIST* list, const ClipEventHead& head, const wchar_t* name) {
  return EventClipboard_AppendEventItemWithBody(list, head, name, nullptr, nullptr);
}

HRESULT EventClipboard_AppendEventItemWithBody(tQZLIST* list, const ClipEventHead& head, const wchar_t* name,
                                               void* body, void (*freeBody)(void*)) {
  // Until an item holds the body, nothing else would release it on an early return. From the
  // assignments to the item on, FreeItem does this, and calling both would free the body twice.
  auto dropBody = [&] {
    if (body && freeBody) freeBody(body);
  };
  if (!IsRanged(head.kind)) {
    dropBody();
    return E_INVALIDARG;
  }
  auto* item = new (std::nothrow) ClipEventItem{};
  if (!item) {
    dropBody();
    return E_OUTOFMEMORY;
  }
  // Set before the name is allocated, so that FreeItem also releases the body if that allocation
  // fails.
  item->body = body;
  item->freeBody = freeBody;
  item->head = head;
  // The caller's nameBytes is ignored: the size is derived from the name below, and stays 0 for a
  // null or empty name.
  item->head.nameBytes = 0;
  if (name && *name) {
    const size_t chars = wcslen(name) + 1;
    item->name = new (std::nothrow) wchar_t[chars];
    if (!item->name) {
      FreeItem(item);
      return E_OUTOFMEMORY;
    }
    wcscpy(item->name, name);
    // Counts bytes including the terminator: a four-letter name gives 5 characters and 10 bytes.
    item->head.nameBytes = static_cast<int32_t>(chars * sizeof(wchar_t));
  }
  return Append(list, item);
}

HRESULT EventClipboard_AppendMediaItem(tQZLIST* list, const wchar_t* path, double frameRate) {
  if (!path) return E_INVALIDARG;
  auto* item = new (std::nothrow) ClipMediaItem{};
  if (!item) return E_OUTOFMEMORY;
  item->kind = kClipItemMedia;
  item->flags = kClipMediaByPath;
  item->frameRate = frameRate;
  // Copies at most 259 characters. The item was zeroed on creation, so the last character stays
  // zero and a longer path is cut but still terminated.
  wcsncpy(item->path, path, kClipMediaPathChars - 1);
  return Append(list, item);
}

HRESULT EventClipboard_AddHeader(tQZLIST* list, int64_t selectionStart, int64_t selectionLength) {
  if (!list) return E_INVALIDARG;
  // The old header is removed before anything is measured, so that itemCount counts only the items
  // that will follow the new one.
  if (list->count > 0 && KindOf(ItemAt(list, 0)) == kClipItemHeader) {
    FreeItem(ItemAt(list, 0));
    QzList_DeleteList(list, 0, 1, 0);
  }
  const Extent e = Measure(list);
  auto* header = new (std::nothrow) ClipHeader{};
  if (!header) return E_OUTOFMEMORY;
  header->kind = kClipItemHeader;
  header->contentKind = ContentKind(e);
  header->itemCount = list->count;
  const bool ranged = e.events + e.envelopes > 0;
  header->firstTrack = ranged ? e.lowTrack : 0;
  // Both end tracks count: tracks 2 to 5 give a span of 4.
  header->trackSpan = ranged ? e.highTrack - e.lowTrack + 1 : 0;
  // A selection with a length overrides the extent of the items. With length 0, items reaching
  // from 100 to 220 give start 100 and length 120.
  if (selectionLength != 0) {
    header->start = selectionStart;
    header->length = selectionLength;
  } else {
    header->start = ranged ? e.earliest : 0;
    header->length = ranged ? std::max<int64_t>(0, e.latest - e.earliest) : 0;
  }
  header->one40 = 1;
  header->one52 = 1;
  void* item = header;
  // Inserted at index 0, the only place where EventClipboard_Summarize and a later call of this
  // function look for a header.
  const HRESULT hr = QzList_InsertList(list, 0, &item, 1);
  if (FAILED(hr)) delete header;
  return hr;
}

// The arguments point to list entries, which are pointers themselves, hence the double step.
// Events and envelopes are ordered together by source track alone; other pairs go by kind number,
// which puts a header (48) before them and media (51) after.
int ClipItem_Compare(void*, const void* a, const void* b) {
  const void* x = *static_cast<void* const*>(a);
  const void* y = *static_cast<void* const*>(b);
  const int32_t kx = KindOf(x), ky = KindOf(y);
  if (IsRanged(kx) && IsRanged(ky)) {
    const int32_t tx = static_cast<const ClipEventItem*>(x)->head.sourceTrack;
    const int32_t ty = static_cast<const ClipEventItem*>(y)->head.sourceTrack;
    return (tx > ty) - (tx < ty);
  }
  if (kx != ky) return kx < ky ? -1 : 1;
  return 1;  // two headers or two media items: their order is not kept
}

void EventClipboard_Summarize(const tQZLIST* list, ClipSummary* out) {
  if (!out) return;
  *out = {};
  if (list && list->count > 0 && KindOf(ItemAt(list, 0)) == kClipItemHeader) {
    // The summary borrows the header pointer from the list, so it is valid only until that header
    // is replaced or the list is cleared.
    const auto* header = static_cast<const ClipHeader*>(ItemAt(list, 0));
    *out = {header->start, header->firstTrack, header->length, header->trackSpan, header->contentKind, header};
    return;
  }
  const Extent e = Measure(list);
  const bool ranged = e.events + e.envelopes > 0;
  // For a list without ranged items this is the smaller of the huge start value and 0, so start
  // becomes 0, and the length below is clamped from negative to 0.
  out->start = std::min(e.earliest, e.latest);
  out->length = std::max<int64_t>(0, e.latest - e.earliest);
  out->firstTrack = ranged ? e.lowTrack : 0;
  out->trackSpan = ranged ? e.highTrack - e.lowTrack + 1 : 0;
  out->contentKind = ContentKind(e);
}

void EventClipboard_BuildMetaData(ClipMetaData* record, const tQZLIST* list) {
  if (!record) return;
  *record = {};
  record->processId = GetCurrentProcessId();
  for (int i = 0; list && i < list->count; ++i) {
    const void* item = ItemAt(list, i);
    const int32_t kind = KindOf(item);
    // Records a kind only where it changes from the last one recorded, so the items 48, 49, 49,
    // 51, 49 give the kinds 48, 49, 51, 49. After eight entries further kinds are dropped, while
    // the event counts go on.
    if (record->kindCount < kMetaKinds && (record->kindCount == 0 || record->kinds[record->kindCount - 1] != kind))
      record->kinds[record->kindCount++] = kind;
    if (kind == kClipItemEvent) {
      const int32_t type = static_cast<const ClipEventItem*>(item)->head.mediaType;
      if (type == kVideo) ++record->videoEvents;
      if (type == kAudio) ++record->audioEvents;
    }
  }
  // Unlike itemCount in ClipHeader, this count includes the header when the list has one.
  record->itemCount = list ? list->count : 0;
}

// Only events count; envelopes on other tracks do not. The scan stops at the first event whose
// track differs from the one before it.
bool EventClipboard_HasSeveralSourceTracks(const tQZLIST* list) {
  bool seen = false;
  int32_t track = 0;
  for (int i = 0; list && i < list->count; ++i) {
    const void* item = ItemAt(list, i);
    if (KindOf(item) != kClipItemEvent) continue;
    const int32_t t = static_cast<const ClipEventItem*>(item)->head.sourceTrack;
    if (seen && t != track) return true;
    seen = true;
    track = t;
  }
  return false;
}

int64_t Stream_Tell(IStream* stream) {
  if (!stream) return 0;
  LARGE_INTEGER zero = {};
  ULARGE_INTEGER position = {};
  // A seek by zero from the current position moves nothing and reports where the stream stands. A
  // failure gives 0, the same answer as the start of the stream.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &position))) return 0;
  return static_cast<int64_t>(position.QuadPart);
}

HRESULT EventClipboard_SaveToStream(const tQZLIST* list, IStream* stream) {
  if (!list || !stream || list->count == 0) return E_FAIL;
  for (int i = 0; i < list->count; ++i) {
    const void* item = ItemAt(list, i);
    const int64_t begin = Stream_Tell(stream);
    HRESULT hr;
    switch (KindOf(item)) {
      case kClipItemHeader:
        hr = Write(stream, item, sizeof(ClipHeader));
        break;
      case kClipItemMedia:
        hr = SaveMediaItem(*static_cast<const ClipMediaItem*>(item), stream);
        break;
      case kClipItemEvent:
      case kClipItemEnvelope:
        hr = E_NOTIMPL;  // the item bodies belong to the timeline's copy and paste
        break;
      default:
        hr = E_FAIL;
        break;
    }
    if (FAILED(hr)) {
      // Puts the position back to where the failed item began, so the next write replaces its
      // partial bytes. Items written before it remain.
      SeekTo(stream, begin);
      return hr;
    }
  }
  return S_OK;
}

HRESULT EventClipboard_LoadFromStream(tQZLIST* list, IStream* stream) {
  if (!list || !stream) return E_INVALIDARG;
  const int64_t begin = Stream_Tell(stream);
  ClipHeader header;
  ULONG read = 0;
  if (FAILED(stream->Read(&header, sizeof(header), &read)) || read != sizeof(header)) return E_FAIL;
  if (header.kind != kClipItemHeader) {
    // Rewinds so that the caller can try to read the same bytes as something else.
    SeekTo(stream, begin);
    return kNotAClip;
  }
  auto* copy = new (std::nothrow) ClipHeader(header);
  if (!copy) return E_OUTOFMEMORY;
  // Append owns the copy from here on, even on failure, while the loop takes its count from the
  // local header.
  HRESULT hr = Append(list, copy);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < header.itemCount; ++i) {
    const int64_t at = Stream_Tell(stream);
    int32_t kind = 0;
    if (FAILED(Read(stream, &kind, sizeof(kind)))) return kNotAClip;
    // The kind was only peeked at; LoadMediaItem reads the record from its kind field again, so
    // the stream must stand at the start of the record.
    SeekTo(stream, at);
    if (kind == kClipItemMedia)
      hr = LoadMediaItem(list, stream);
    else
      hr = IsRanged(kind) ? E_NOTIMPL : kNotAClip;
    if (FAILED(hr)) return hr;  // the items read before it stay
  }
  return S_OK;
}
