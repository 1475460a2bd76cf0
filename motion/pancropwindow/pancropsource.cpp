/*
 * Lets a keyframe strip read and edit the pan/crop keyframes of one event through a constant table
 * of callbacks, which is copied into a descriptor and bound to the event. Callbacks that need the
 * record go through DataOf, which yields null until the record is initialised, and RowOf turns a
 * loose row number into one of the two rows. Copying divides geometry by the source size and
 * pasting multiplies it by the target's, so the clipboard holds size-free values. Cursor, row and
 * edit notices go on to one installed owner, and without an owner the callbacks still work on the
 * data.
 */
#include "motion/pancropwindow/pancropsource.h"

#include <algorithm>
#include <cstring>

#include "kernel/base/qzservice.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "model/core/event.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancroppersist.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"

namespace {

// Shared by all descriptors. It may be empty, so callers test it before use.
QzService<IPanCropSourceOwner> g_owner;
constexpr int kRows = 2;

QZEVENT* EventOf(const KeyframeSourceDesc* desc) { return desc ? static_cast<QZEVENT*>(desc->owner) : nullptr; }

// The event's record, bound to its event.
PanCropData* DataOf(const KeyframeSourceDesc* desc) {
  // Null stands for an unbound descriptor as well as a record without the initialised flag;
  // callbacks treat both as having no keyframes. The back pointer is filled in on first use when
  // the record has none.
  QZEVENT* event = EventOf(desc);
  if (!event) return nullptr;
  PanCropData* data = &event->video.panCrop;
  if (!(data->flags & kPanCropInitialised)) return nullptr;
  if (!data->owner) data->owner = event;
  return data;
}

// A row other than the two known ones means the current row: GetClipboardItemSize passes -1 to ask
// for it. Without a record the answer is the position row, so the result can always be given to
// PanCropData_RowItemSize.
int RowOf(const KeyframeSourceDesc* desc, int row) {
  const PanCropData* data = DataOf(desc);
  if (row == kRowPosition || row == kRowMask) return row;
  return data ? data->currentRow : kRowPosition;
}

// Never below 1, because CopyOut divides by it: a source width of 0 scales by 1 instead of by
// infinity.
double SizeOf(int v) { return std::max(v, 1); }

const wchar_t* PanCropSourceText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// Tests EventOf rather than DataOf, so the owner is also told about an event whose record is not
// initialised.
void Changed(const KeyframeSourceDesc* desc) {
  if (g_owner && EventOf(desc)) g_owner->OnSourceChanged(EventOf(desc));
}

// The keyframe as it travels: geometry divided by the source size, a mask keyframe with its own scaled mask.
HRESULT CopyOut(void* buffer, int size, KeyframeSourceDesc* desc, int row, int index) {
  PanCropData* data = DataOf(desc);
  if (!data) return QZ_E_PANCROP_NOLIST;
  const int r = RowOf(desc, row);
  tQZLIST* list = PanCropData_GetRow(data, r);
  const int itemSize = PanCropData_RowItemSize(r);
  // The row's item size is the least the buffer must hold; a larger buffer is accepted and its
  // tail is left as it was.
  if (!list || !buffer || index < 0 || index >= list->count || size < itemSize) return E_INVALIDARG;
  // With a source 1920 wide sx is 1/1920; pasted into one 1280 wide, Paste applies 1280, so the
  // geometry ends up at two thirds of its size.
  const double sx = 1.0 / SizeOf(data->sourceWidth), sy = 1.0 / SizeOf(data->sourceHeight);
  if (r == kRowPosition) {
    PanCropPositionKeyframe k = *QzList_Item<PanCropPositionKeyframe>(list, index);
    PanCropKeyframe_Scale(&k, sx, sy);
    std::memcpy(buffer, &k, sizeof(k));
    return S_OK;
  }
  PanCropMaskKeyframe k = *QzList_Item<PanCropMaskKeyframe>(list, index);
  if (k.mask) {
    // Cloned before it is scaled: the struct copy still points at the row's own mask, and scaling
    // that would change the event. The clone belongs to the buffer until ReleaseCopy deletes it.
    k.mask = k.mask->Clone();
    if (!k.mask) return E_OUTOFMEMORY;
    k.mask->Scale(sx, sy);
  }
  std::memcpy(buffer, &k, sizeof(k));
  return S_OK;
}

// Counterpart of CopyOut. The item is read as a mask keyframe before its kind is known, which
// requires rowKind to lie at the same place in both keyframe types; a position keyframe owns
// nothing and is left alone.
void ReleaseCopy(void* item, KeyframeSourceDesc*, int) {
  auto* k = static_cast<PanCropMaskKeyframe*>(item);
  if (k && k->rowKind == kRowMask) {
    delete k->mask;
    k->mask = nullptr;
  }
}

// The clipboard form is the stored form's row of the copied keyframes, sized 1 x 1.
HRESULT WriteClip(IStream* stream, tQZLIST* items, int) {
  if (!stream || !items || !items->count) return E_INVALIDARG;
  // The first item decides the row for the whole list, so the items must all be of one kind.
  const int row = QzList_Item<PanCropMaskKeyframe>(items, 0)->rowKind == kRowMask ? kRowMask : kRowPosition;
  tQZLIST* list = nullptr;
  HRESULT hr = QzList_CreateEx(&list, PanCropData_RowItemSize(row), 0, items->count, 0);
  for (int i = 0; SUCCEEDED(hr) && i < items->count; ++i) hr = QzList_InsertList(list, -1, QzList_Item<uint8_t>(items, i), 1);
  if (SUCCEEDED(hr)) hr = PanCropKeyframes_WriteBlob(stream, list, row, 1, 1);
  // Only the temporary list goes. Its records carry the same mask pointers as the caller's items,
  // so deleting masks here would leave those items dangling.
  if (list) QzList_Destroy(list);
  return hr;
}

// Appends the keyframes of the stream to items. It relies on PanCropKeyframes_ReadBlob failing for
// a blob of the other row, since the first row that reads is taken.
HRESULT ReadClip(IStream* stream, tQZLIST* items, int) {
  if (!stream || !items) return E_INVALIDARG;
  // Either row's blob: the row list the blob holds is found by trying both.
  LARGE_INTEGER zero{};
  for (int row : {kRowPosition, kRowMask}) {
    // The failed attempt for the position row has moved the stream, so each attempt starts again
    // from the beginning.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    tQZLIST* list = nullptr;
    if (FAILED(QzList_CreateEx(&list, PanCropData_RowItemSize(row), 0, 4, 0))) return E_OUTOFMEMORY;
    HRESULT hr = PanCropKeyframes_ReadBlob(list, row, stream, 1, 1);
    if (SUCCEEDED(hr)) {
      for (int i = 0; SUCCEEDED(hr) && i < list->count; ++i) {
        // Sized by the position keyframe and zeroed, so a mask record, copied at its own size,
        // must not be larger and leaves zeros behind it.
        uint8_t item[sizeof(PanCropPositionKeyframe)] = {};
        std::memcpy(item, QzList_Item<uint8_t>(list, i), static_cast<size_t>(PanCropData_RowItemSize(row)));
        hr = QzList_InsertList(items, -1, item, 1);
      }
      // The masks are not deleted here: their pointers went into items with the records.
      QzList_Destroy(list);
      return hr;
    }
    // A failed read may have built some masks already, and no one else has them yet.
    if (row == kRowMask)
      for (int i = 0; i < list->count; ++i) delete QzList_Item<PanCropMaskKeyframe>(list, i)->mask;
    QzList_Destroy(list);
  }
  return E_INVALIDARG;
}

// Returns the record's own time whether or not anything was stored, not the time it was stored at.
// A record of the other row's kind is ignored.
int64_t Paste(KeyframeSourceDesc* desc, int row, int64_t time, int flags, const void* record) {
  PanCropData* data = DataOf(desc);
  const auto* head = static_cast<const PanCropKeyframeHeader*>(record);
  const int kind = static_cast<const PanCropMaskKeyframe*>(record)->rowKind;
  const int r = RowOf(desc, row);
  if (!data || kind != r) return head->time;
  tQZLIST* list = PanCropData_GetRow(data, r);
  // With flag 0x1 the record's time is an offset: time 1000 and a record at 250 give 1250. Without
  // it the keyframe goes to 1000.
  int64_t t = (flags & 0x1) ? time + head->time : time;
  // Unless flag 0x4 is set, an occupied time is stepped over one unit at a time: with keyframes at
  // 1250 and 1251 the new one lands at 1252.
  if (!(flags & 0x4))
    while (true) {
      int exact = 0;
      PanCropData_FindKeyframe(list, t, nullptr, nullptr, &exact);
      if (!exact) break;
      ++t;
    }
  const double sx = SizeOf(data->sourceWidth), sy = SizeOf(data->sourceHeight);
  if (r == kRowPosition) {
    PanCropPositionKeyframe k;
    std::memcpy(&k, record, sizeof(k));
    PanCropKeyframe_Scale(&k, sx, sy);
    // Time and flags come from the paste, not the copy, so the selection state of the copied
    // keyframe does not travel along.
    k.header.time = t;
    k.header.flags = ((flags & 0x2) ? kPanCropKeySelected : 0u) | ((flags & 0x8) ? kPanCropKeyPastedMark : 0u);
    PanCropData_StoreKeyframe(data, r, t, &k, nullptr);
  } else {
    PanCropMaskKeyframe k;
    std::memcpy(&k, record, sizeof(k));
    // The copy's mask is taken over: a clone of it goes into the row.
    k.mask = k.mask ? k.mask->Clone() : nullptr;
    if (k.mask) k.mask->Scale(sx, sy);
    k.header.time = t;
    k.header.flags = ((flags & 0x2) ? kPanCropKeySelected : 0u) | ((flags & 0x8) ? kPanCropKeyPastedMark : 0u);
    // The row has the clone once the store succeeds; after a failure it is still ours to delete.
    // The record keeps its own mask throughout.
    if (FAILED(PanCropData_StoreKeyframe(data, r, t, &k, nullptr))) delete k.mask;
  }
  Changed(desc);
  return head->time;
}

// The lambdas capture nothing, which is what lets them convert to plain function pointers; what
// they need has to come from the descriptor or from g_owner.
const KeyframeSourceDesc kTable = [] {
  KeyframeSourceDesc d{};
  d.GetName = [](KeyframeSourceDesc* desc, int row, wchar_t* buffer, int n) {
    if (!buffer || n <= 0) return;
    const bool bound = DataOf(desc) != nullptr;
    // RowOf would name the position row for an unbound descriptor; -1 selects the general name
    // instead.
    const int r = bound ? RowOf(desc, row) : -1;
    const wchar_t* text = r == kRowPosition ? PanCropSourceText(18119, kPanCropPositionClipFormat)
                          : r == kRowMask   ? PanCropSourceText(18120, kPanCropMaskClipFormat)
                                            : PanCropSourceText(18121, kPanCropAnyClipFormat);
    lstrcpynW(buffer, text, n);
  };
  d.GetRowName = [](KeyframeSourceDesc*, int row, wchar_t* buffer, int n) {
    if (!buffer || n <= 0) return;
    lstrcpynW(buffer,
              row == kRowPosition ? PanCropSourceText(18122, L"Position") : row == kRowMask ? PanCropSourceText(18123, L"Mask") : PanCropSourceText(18124, L"(Unknown)"),
              n);
  };
  d.GetRowButton = [](KeyframeSourceDesc*, int row) -> int { return row == kRowMask ? kRowButtonCheck : kRowButtonNone; };
  d.GetRowState = [](KeyframeSourceDesc* desc, int row) {
    const PanCropData* data = DataOf(desc);
    if (!data || row != kRowMask) return 0;
    return (data->flags & kPanCropMaskRowEnabled) ? kRowStateChecked : kRowStateUnchecked;
  };
  d.SetRowState = [](KeyframeSourceDesc* desc, int row, int state) {
    PanCropData* data = DataOf(desc);
    if (!data || row != kRowMask) return;
    const uint32_t flags = state == kRowStateChecked ? (data->flags | kPanCropMaskRowEnabled)
                                                     : (data->flags & ~kPanCropMaskRowEnabled);
    // Setting the state the row already has is not reported as a change.
    if (flags == data->flags) return;
    data->flags = flags;
    Changed(desc);
  };
  d.GetExtent = [](KeyframeSourceDesc* desc, int64_t* start) -> int64_t {
    QZEVENT* event = EventOf(desc);
    if (start) *start = event ? event->start : 0;
    return event ? event->length : 0;
  };
  d.GetRowCount = [](KeyframeSourceDesc*) { return kRows; };
  d.GetClipboardItemSize = [](KeyframeSourceDesc* desc) { return PanCropData_RowItemSize(RowOf(desc, -1)); };
  d.SetCurrentRow = [](KeyframeSourceDesc* desc, int row) {
    PanCropData* data = DataOf(desc);
    // The equal-row test also ends the round trip with the window: EventPanCropWnd_SetRow stores
    // the row in the record before it tells the strip.
    if (!data || (row != kRowPosition && row != kRowMask) || data->currentRow == row) return;
    data->currentRow = row;
    desc->currentRow = row;
    if (g_owner) g_owner->OnSourceRow(EventOf(desc), row);
  };
  d.OnKeyframesChanged = [](KeyframeSourceDesc* desc, int row, int selectedFirst) {
    if (PanCropData* data = DataOf(desc)) PanCropData_SortKeyframes(data, RowOf(desc, row), selectedFirst ? TRUE : FALSE);
  };
  d.GetRowEmphasis = [](KeyframeSourceDesc* desc, int row) -> BOOL {
    const PanCropData* data = DataOf(desc);
    if (!data) return FALSE;
    return row == kRowMask ? (data->flags & kPanCropMaskRowEnabled) != 0 : TRUE;
  };
  d.GetKeyframeCount = [](KeyframeSourceDesc* desc, int row) {
    const PanCropData* data = DataOf(desc);
    return data ? PanCropData_GetKeyframeCount(data, RowOf(desc, row)) : 0;
  };
  d.GetKeyframeDataSize = [](KeyframeSourceDesc* desc, int row) { return PanCropData_RowItemSize(RowOf(desc, row)); };
  d.AddKeyframe = [](KeyframeSourceDesc* desc, int row, int64_t time) -> HRESULT {
    PanCropData* data = DataOf(desc);
    return data && PanCropData_AddKeyframeAt(data, RowOf(desc, row), time) >= 0 ? S_OK : E_FAIL;
  };
  d.OnCursorMoved = [](KeyframeSourceDesc* desc, int64_t time, BOOL quick) -> BOOL {
    PanCropData* data = DataOf(desc);
    if (!data || time < 0) return TRUE;
    // Only a real move is reported. EventPanCropWnd_SetCursor stores the time before moving the
    // strip, so a call coming back from there finds nothing new.
    const bool moved = data->cursor != time;
    data->cursor = time;
    if (moved && g_owner) g_owner->OnSourceCursor(EventOf(desc), time, quick);
    return TRUE;
  };
  d.DeleteKeyframe = [](KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    PanCropData* data = DataOf(desc);
    if (!data) return QZ_E_PANCROP_NOLIST;
    PanCropData_DeleteKeyframe(data, RowOf(desc, row), index);
    return S_OK;
  };
  d.GetKeyframe = [](KeyframeRecord* out, KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    const PanCropData* data = DataOf(desc);
    // The two header types are cast into each other below, so they must match in size and field
    // order; the assertion checks the size only.
    static_assert(sizeof(KeyframeRecord) == sizeof(PanCropKeyframeHeader), "the header is the strip's record");
    return data ? PanCropData_GetKeyframeHeader(reinterpret_cast<PanCropKeyframeHeader*>(out), data,
                                                RowOf(desc, row), index)
                : QZ_E_PANCROP_NOLIST;
  };
  d.SetKeyframe = [](const KeyframeRecord* in, KeyframeSourceDesc* desc, int row, int index) -> HRESULT {
    PanCropData* data = DataOf(desc);
    return data ? PanCropData_SetKeyframeHeader(reinterpret_cast<const PanCropKeyframeHeader*>(in), data,
                                                RowOf(desc, row), index)
                : QZ_E_PANCROP_NOLIST;
  };
  d.GetKeyframeData = CopyOut;
  d.ReleaseKeyframeData = ReleaseCopy;
  d.WriteClipboard = WriteClip;
  d.ReadClipboard = ReadClip;
  d.PasteKeyframe = Paste;
  // An edit from the strip runs BeginEdit, PrepareEdit, then EndEdit; the owner maps these to
  // opening, recording and closing one undo step.
  d.BeginEdit = [](KeyframeSourceDesc* desc, int) -> int {
    return g_owner && EventOf(desc) ? g_owner->BeginEdit(EventOf(desc)) : E_UNEXPECTED;
  };
  d.PrepareEdit = [](KeyframeSourceDesc* desc) -> int {
    return g_owner && EventOf(desc) ? g_owner->RecordEdit(EventOf(desc)) : E_UNEXPECTED;
  };
  d.EndEdit = [](KeyframeSourceDesc* desc, BOOL changed) -> int {
    return g_owner && EventOf(desc) ? g_owner->EndEdit(EventOf(desc), changed) : E_UNEXPECTED;
  };
  d.OnEdited = [](KeyframeSourceDesc* desc) { Changed(desc); };
  return d;
}();

}  // namespace

void PanCrop_MakeKeyframeSource(KeyframeSourceDesc* desc, QZEVENT* event) {
  if (!desc) return;
  *desc = kTable;
  // These fields are set after the table is copied, since the copy overwrites the entire
  // descriptor. A null event gives a descriptor whose DataOf is null, so it shows no keyframes.
  desc->kind = kKeyframeSourcePanCrop;
  desc->owner = event;
  desc->currentRow = event && (event->video.panCrop.flags & kPanCropInitialised) ? event->video.panCrop.currentRow : 0;
}

void PanCropSource_SetOwner(IPanCropSourceOwner* owner) { g_owner.Install(owner); }
