/*
 * Moves selected keyframes between the strip's current row, the strip's own list and the Windows
 * clipboard, and applies the deletions and interpolation choices of the keyframe menu. Copy fills
 * strip->clipboard through the source's callbacks and Render turns that list into a clipboard
 * block; Paste goes the other way, with Read replacing the list before the row is touched. Changes
 * to the row run between BeginEdit with PrepareEdit and EndEdit, and paste and delete also hold
 * the project lock while they work. The two stream forms at the end share one item reader and one
 * item writer.
 */
#include "timeline/edit/keyframestrip/keyframeclipboard.h"

#include <algorithm>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "framework/appprefs.h"

namespace {

constexpr int kKeyframeClipboardCurrentRow = -1;
constexpr int kNameCharacters = 256;
constexpr int kListGrowth = 16;

// Goes to the stream as raw bytes, so the order and size of these fields are the format itself;
// padding or a moved field would make existing blocks unreadable.
struct ClipHead {
  uint32_t magic;
  uint32_t version;
  int32_t itemSize;
  int32_t count;
};
static_assert(sizeof(ClipHead) == 16, "the keyframe clip head is 16 bytes");

// False when the source has no GetKeyframe or the call fails; the loops below then skip that index
// and go on.
bool KeyframeClipboardGet(KeyframeSourceDesc* desc, int index, KeyframeRecord* record) {
  *record = KeyframeRecord{};
  return desc->GetKeyframe && SUCCEEDED(desc->GetKeyframe(record, desc, kKeyframeClipboardCurrentRow, index));
}

// Holds the current project's lock in modify mode while the source is edited.
class SourceLock {
 public:
  SourceLock() : guard_(App_CurrentProject, QZLOCK_MODIFY) {}

 private:
  ProjectLockGuard guard_;
};

// A stream may report success with fewer bytes than asked for, so the byte count is compared too.
// A truncated block then becomes kKeyframeClipDamaged instead of a half-filled buffer.
HRESULT ReadExact(IStream* stream, void* buffer, ULONG size) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(buffer, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : kKeyframeClipDamaged;
}

}  // namespace

// The old list goes before the new size is known, so after a false return the strip has no list
// and an item size of 0. Copy, Render and Read test the list pointer for this case.
bool KeyframeStrip_ResetClipboardList(KeyframeStripState* strip) {
  if (!strip) return false;
  if (strip->clipboard) {
    KeyframeClipboard_Clear(strip);
    QzList_Destroy(strip->clipboard);
    strip->clipboard = nullptr;
  }
  strip->clipboardItemSize = 0;
  KeyframeSourceDesc* desc = &strip->desc;
  if (!desc->GetKeyframeDataSize) return false;
  int size = 0;
  // One list serves whichever row is current, so its items take the largest size: rows of 24, 40
  // and 16 bytes give 40.
  for (int row = 0, rows = KeyframeSource_GetRowCount(desc); row < rows; ++row)
    size = std::max(size, desc->GetKeyframeDataSize(desc, row));
  if (size <= 0) return false;
  if (FAILED(QzList_CreateEx(&strip->clipboard, size, 0, kListGrowth, QZLIST_F_ZEROED))) return false;
  strip->clipboardItemSize = size;
  return true;
}

// Each item is handed to the source's ReleaseKeyframeData while its bytes are still in the list.
// The list itself stays allocated with its item size, ready for the next copy.
void KeyframeClipboard_Clear(KeyframeStripState* strip) {
  if (!strip || !strip->clipboard) return;
  tQZLIST* list = strip->clipboard;
  if (strip->desc.ReleaseKeyframeData)
    for (int i = 0; i < list->count; ++i)
      strip->desc.ReleaseKeyframeData(QzList_Item<uint8_t>(list, i), &strip->desc, kKeyframeClipboardCurrentRow);
  if (list->count > 0) QzList_DeleteList(list, 0, list->count, 0);
}

// Windows returns the same id whenever the same name is registered, so the id is looked up on each
// call and not stored.
UINT KeyframeClipboard_Format(KeyframeStripState* strip) {
  wchar_t name[kNameCharacters];
  KeyframeSource_GetName(strip ? &strip->desc : nullptr, name, kNameCharacters);
  return name[0] ? RegisterClipboardFormatW(name) : 0;
}

// The list and the opened clipboard are both emptied before the row is looked at, so copying with
// nothing selected leaves both empty. If the clipboard cannot be opened, the list is still filled
// and only the rendering is left out.
HRESULT KeyframeClipboard_Copy(KeyframeStripState* strip) {
  if (!strip) return E_POINTER;
  const bool opened = strip->window && OpenClipboard(strip->window);
  if (opened) EmptyClipboard();
  KeyframeClipboard_Clear(strip);
  KeyframeSourceDesc* desc = &strip->desc;
  HRESULT hr = S_OK;
  const int n = KeyframeSource_GetKeyframeCount(desc, kKeyframeClipboardCurrentRow);
  if (strip->clipboard && desc->GetKeyframeData && n > 0) {
    const int size = strip->clipboardItemSize;
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    for (int i = 0; i < n && SUCCEEDED(hr); ++i) {
      KeyframeRecord r;
      if (!KeyframeClipboardGet(desc, i, &r) || !(r.flags & kKeyframeSelected)) continue;
      // The buffer is reused for each keyframe, and a row's data may be shorter than the item
      // size, so the previous keyframe's bytes are wiped first.
      std::fill(buffer.begin(), buffer.end(), 0);
      if (FAILED(desc->GetKeyframeData(buffer.data(), size, desc, kKeyframeClipboardCurrentRow, i))) continue;  // skipped
      hr = QzList_InsertList(strip->clipboard, -1, buffer.data(), 1);
    }
  }
  if (opened) {
    if (SUCCEEDED(hr)) {
      // The clipboard is already open, so Render gets the source's own format and does not open it
      // again. A source without a name gives 0 here, but Render returns S_FALSE for it before
      // reaching the open.
      const HRESULT rendered = KeyframeClipboard_Render(strip, KeyframeClipboard_Format(strip));
      if (FAILED(rendered)) hr = rendered;
    }
    CloseClipboard();
  }
  return hr;
}

HRESULT KeyframeClipboard_Render(KeyframeStripState* strip, UINT format) {
  if (!strip) return E_POINTER;
  if (!strip->clipboard || strip->clipboard->count == 0) return S_FALSE;
  const UINT own = KeyframeClipboard_Format(strip);
  if (!own || !strip->desc.WriteClipboard) return S_FALSE;
  if (format != 0 && format != own) return S_FALSE;
  const bool openHere = format == 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 0);
  if (!block) return E_OUTOFMEMORY;
  IStream* stream = nullptr;
  // FALSE keeps the block alive when the stream is released, since it still has to be handed to
  // the clipboard.
  HRESULT hr = CreateStreamOnHGlobal(block, FALSE, &stream);
  if (SUCCEEDED(hr)) {
    hr = strip->desc.WriteClipboard(stream, strip->clipboard, strip->desc.GetClipboardItemSize
                                                                   ? strip->desc.GetClipboardItemSize(&strip->desc)
                                                                   : strip->clipboardItemSize);
    stream->Release();
  }
  // For format 0 the clipboard is opened and emptied only once the data is complete, so a failed
  // write leaves its former contents in place.
  if (SUCCEEDED(hr) && openHere && !(strip->window && OpenClipboard(strip->window))) hr = E_ACCESSDENIED;
  if (SUCCEEDED(hr)) {
    if (openHere) EmptyClipboard();
    if (!SetClipboardData(own, block)) hr = HRESULT_FROM_WIN32(GetLastError());
    if (openHere) CloseClipboard();
  }
  // Once SetClipboardData succeeds the system owns the block, so it is freed only on the paths
  // where that handover did not happen.
  if (FAILED(hr)) {
    GlobalFree(block);
    return hr;
  }
  return S_OK;
}

// S_FALSE means there was nothing to read: no format, list, reader, window or matching block, or a
// clipboard that would not open. Paste goes on only after S_OK.
HRESULT KeyframeClipboard_Read(KeyframeStripState* strip) {
  if (!strip) return E_POINTER;
  const UINT format = KeyframeClipboard_Format(strip);
  if (!format || !strip->clipboard || !strip->desc.ReadClipboard) return S_FALSE;
  if (!strip->window || !OpenClipboard(strip->window)) return S_FALSE;
  HRESULT hr = S_FALSE;
  HGLOBAL block = GetClipboardData(format);
  if (block) {
    // Read into a fresh list so that a damaged block leaves the list as it was.
    tQZLIST* fresh = nullptr;
    hr = QzList_CreateEx(&fresh, strip->clipboardItemSize, 0, kListGrowth, QZLIST_F_ZEROED);
    IStream* stream = nullptr;
    // The block belongs to the clipboard, so releasing the stream must not free it, and all
    // reading has to finish before CloseClipboard.
    if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(block, FALSE, &stream);
    if (SUCCEEDED(hr)) {
      const int itemSize = strip->desc.GetClipboardItemSize ? strip->desc.GetClipboardItemSize(&strip->desc)
                                                           : strip->clipboardItemSize;
      hr = strip->desc.ReadClipboard(stream, fresh, itemSize);
      stream->Release();
    }
    if (SUCCEEDED(hr)) {
      KeyframeClipboard_Clear(strip);
      QzList_Destroy(strip->clipboard);
      strip->clipboard = fresh;
    } else if (fresh) {
      QzList_Destroy(fresh);
    }
  }
  CloseClipboard();
  return hr;
}

HRESULT KeyframeClipboard_Paste(KeyframeStripState* strip, int64_t time) {
  if (!strip) return E_POINTER;
  const UINT format = KeyframeClipboard_Format(strip);
  if (!format || !IsClipboardFormatAvailable(format)) return S_FALSE;
  KeyframeSourceDesc* desc = &strip->desc;
  if (!desc->PasteKeyframe) return S_FALSE;
  // The block is checked before the source opens an edit.
  HRESULT hr = KeyframeClipboard_Read(strip);
  if (hr != S_OK) return hr;
  if (!strip->clipboard || strip->clipboard->count == 0) return S_FALSE;
  KeyframeSource_BeginEdit(desc, 0);
  KeyframeSource_PrepareEdit(desc);
  // With both bounds -1 no keyframe is in range, so clearOthers drops the whole old selection
  // before anything is inserted.
  KeyframeList_SelectRange(desc, FALSE, TRUE, -1, -1);
  {
    SourceLock lock;
    // The first item is placed at `time`, and the value the call returns is the reference for the
    // rest. If it returns 100 for a paste at 250, the others are pasted with an offset of 150,
    // which keeps their spacing.
    const int64_t first = desc->PasteKeyframe(desc, kKeyframeClipboardCurrentRow, time, kKeyframePasteAt,
                                              QzList_Item<uint8_t>(strip->clipboard, 0));
    for (int i = 1; i < strip->clipboard->count; ++i)
      desc->PasteKeyframe(desc, kKeyframeClipboardCurrentRow, time - first, kKeyframePasteOffset,
                          QzList_Item<uint8_t>(strip->clipboard, i));
    if (desc->OnKeyframesChanged) desc->OnKeyframesChanged(desc, kKeyframeClipboardCurrentRow, 1);
  }
  KeyframeSource_EndEdit(desc, FALSE);
  strip->cursor = time;
  return S_OK;
}

// A failed copy ends the cut before anything is deleted; a null strip is caught there too.
HRESULT KeyframeClipboard_Cut(KeyframeStripState* strip) {
  const HRESULT hr = KeyframeClipboard_Copy(strip);
  if (FAILED(hr)) return hr;
  return KeyframeStrip_DeleteSelected(strip);
}

HRESULT KeyframeStrip_DeleteSelected(KeyframeStripState* strip) {
  if (!strip) return E_POINTER;
  KeyframeSourceDesc* desc = &strip->desc;
  if (!desc->DeleteKeyframe) return S_FALSE;
  KeyframeSource_BeginEdit(desc, 0);
  KeyframeSource_PrepareEdit(desc);
  int deleted = 0;
  {
    SourceLock lock;
    const int n = KeyframeSource_GetKeyframeCount(desc, kKeyframeClipboardCurrentRow);
    // Going from the last index down keeps a deletion from shifting the indices still to be
    // visited. The limit of n - 1 spares one keyframe: with four, all selected, 3, 2 and 1 go and
    // 0 stays.
    for (int i = n - 1; i >= 0 && deleted < n - 1; --i) {
      KeyframeRecord r;
      if (!KeyframeClipboardGet(desc, i, &r) || !(r.flags & kKeyframeSelected)) continue;
      if (SUCCEEDED(desc->DeleteKeyframe(desc, kKeyframeClipboardCurrentRow, i))) ++deleted;
    }
  }
  // An edit that deleted nothing is ended as cancelled.
  KeyframeSource_EndEdit(desc, deleted ? FALSE : TRUE);
  // The deletions shift indices, so the old focus could now name another keyframe or lie past the
  // end.
  if (deleted) strip->focusKeyframe = -1;
  if (desc->OnEdited) desc->OnEdited(desc);
  return deleted ? S_OK : S_FALSE;
}

HRESULT KeyframeStrip_SetSelectedInterpolation(KeyframeStripState* strip, int32_t interpolation) {
  if (!strip) return E_POINTER;
  if (interpolation < kKeyframeLinear || interpolation > kKeyframeSharp) return E_INVALIDARG;
  KeyframeSourceDesc* desc = &strip->desc;
  if (!desc->SetKeyframe) return S_FALSE;
  KeyframeSource_BeginEdit(desc, 0);
  KeyframeSource_PrepareEdit(desc);
  const int n = KeyframeSource_GetKeyframeCount(desc, kKeyframeClipboardCurrentRow);
  for (int i = 0; i < n; ++i) {
    KeyframeRecord r;
    if (!KeyframeClipboardGet(desc, i, &r) || !(r.flags & kKeyframeSelected)) continue;
    // The record was read whole and only this field changes, so writing it back keeps the
    // keyframe's time and selection.
    r.interpolation = interpolation;
    desc->SetKeyframe(&r, desc, kKeyframeClipboardCurrentRow, i);
  }
  if (desc->OnEdited) desc->OnEdited(desc);
  KeyframeSource_EndEdit(desc, FALSE);
  return S_OK;
}

KeyframeMenuState KeyframeStrip_MenuState(KeyframeStripState* strip, BOOL onKeyframe) {
  KeyframeMenuState state{false, false, false, false, false, -1};
  if (!strip) return state;
  KeyframeSourceDesc* desc = &strip->desc;
  const int selected = KeyframeSource_CountSelected(desc, nullptr);
  const int n = KeyframeSource_GetKeyframeCount(desc, kKeyframeClipboardCurrentRow);
  state.copy = selected > 0;
  // A row's last keyframe cannot be deleted, so a lone selected keyframe can be copied but not cut
  // or removed.
  state.cut = state.remove = selected > 0 && n > 1;
  const UINT format = KeyframeClipboard_Format(strip);
  state.paste = format && IsClipboardFormatAvailable(format);
  state.interpolation = onKeyframe && strip->focusKeyframe >= 0;
  if (state.interpolation)
    KeyframeSource_GetKeyframeInfo(desc, kKeyframeClipboardCurrentRow, strip->focusKeyframe, &state.checkedInterpolation, nullptr,
                                   nullptr);
  return state;
}

LRESULT KeyframeStrip_OnMenuCommand(KeyframeStripState* strip, UINT id) {
  switch (id) {
    case kCmdKeyframeMenuCut: KeyframeClipboard_Cut(strip); return 0;
    case kCmdKeyframeMenuCopy: KeyframeClipboard_Copy(strip); return 0;
    case kCmdKeyframeMenuPaste: KeyframeClipboard_Paste(strip, strip ? strip->cursor : 0); return 0;
    case kCmdKeyframeMenuDelete: KeyframeStrip_DeleteSelected(strip); return 0;
    default: break;
  }
  // The interpolation ids are consecutive, so the distance from the linear id is the type: the id
  // two above it gives type 2.
  if (id >= kCmdKeyframeMenuLinear && id <= kCmdKeyframeMenuSharp) {
    KeyframeStrip_SetSelectedInterpolation(strip, static_cast<int32_t>(id - kCmdKeyframeMenuLinear));
    return 0;
  }
  return 1;
}


namespace {

// Whether the stream holds at least `count` items of `itemSize` bytes past its position.
bool StreamHoldsItems(IStream* stream, int32_t count, int itemSize) {
  STATSTG stat{};
  LARGE_INTEGER zero{};
  ULARGE_INTEGER position{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &position)))
    return true;  // a stream that cannot tell its size is read to its end
  const uint64_t rest = stat.cbSize.QuadPart - position.QuadPart;
  // Both factors are widened to 64 bits before the multiplication, so the product cannot wrap to a
  // small number that would pass.
  return rest >= static_cast<uint64_t>(count) * static_cast<uint64_t>(itemSize);
}

// Reads `count` items of `itemSize` bytes and appends them to the list; the
// list is as it was on failure.
HRESULT ReadCountedItems(IStream* stream, tQZLIST* items, int32_t count, int itemSize) {
  // The count comes from the block, so it is checked before it sizes any memory. A count of 1000
  // with 40-byte items needs 40000 bytes left in the stream.
  if (count < 0 || count > kKeyframeClipMaxItems || !StreamHoldsItems(stream, count, itemSize))
    return kKeyframeClipDamaged;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * static_cast<size_t>(itemSize));
  if (!bytes.empty()) {
    const HRESULT hr = ReadExact(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
    if (FAILED(hr)) return hr;
  }
  // Stream items may be shorter than list items: 24 bytes read into a 40-byte item leave its last
  // 16 zero. The callers refuse an itemSize above the list's, which would overrun this buffer.
  std::vector<uint8_t> item(static_cast<size_t>(items->itemSize));
  const int before = items->count;
  for (int i = 0; i < count; ++i) {
    std::fill(item.begin(), item.end(), 0);
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(i) * itemSize, itemSize, item.begin());
    const HRESULT hr = QzList_InsertList(items, -1, item.data(), 1);
    if (FAILED(hr)) {
      // Takes out only what this call appended; items that were in the list before it stay.
      QzList_DeleteList(items, before, items->count - before, 0);
      return hr;
    }
  }
  return S_OK;
}

// Writes the first itemSize bytes of each list item, which may itself be longer. The loop stops at
// the first failed write.
HRESULT WriteItemBytes(IStream* stream, tQZLIST* items, int itemSize) {
  HRESULT hr = S_OK;
  for (int i = 0; i < items->count && SUCCEEDED(hr); ++i)
    hr = stream->Write(QzList_Item<uint8_t>(items, i), static_cast<ULONG>(itemSize), nullptr);
  return hr;
}

}  // namespace

HRESULT KeyframeClipboard_WriteItems(IStream* stream, tQZLIST* items, int itemSize) {
  if (!stream || !items) return E_POINTER;
  if (itemSize <= 0 || itemSize > items->itemSize) return E_INVALIDARG;
  const ClipHead head{kKeyframeClipMagic, kKeyframeClipVersion, itemSize, items->count};
  const HRESULT hr = stream->Write(&head, sizeof(head), nullptr);
  return FAILED(hr) ? hr : WriteItemBytes(stream, items, itemSize);
}

HRESULT KeyframeClipboard_ReadItems(IStream* stream, tQZLIST* items, int itemSize) {
  if (!stream || !items) return E_POINTER;
  if (itemSize <= 0 || itemSize > items->itemSize) return E_INVALIDARG;
  ClipHead head{};
  const HRESULT hr = ReadExact(stream, &head, sizeof(head));
  if (FAILED(hr)) return hr;
  // The items follow each other without separators, so a block with another item size would be
  // split at the wrong places and is refused.
  if (head.magic != kKeyframeClipMagic || head.version != kKeyframeClipVersion || head.itemSize != itemSize)
    return kKeyframeClipDamaged;
  return ReadCountedItems(stream, items, head.count, itemSize);
}

HRESULT KeyframeClipboard_WriteCounted(IStream* stream, tQZLIST* items, int itemSize) {
  if (!stream || !items) return E_POINTER;
  if (itemSize <= 0 || itemSize > items->itemSize) return E_INVALIDARG;
  const int32_t count = items->count;
  const HRESULT hr = stream->Write(&count, sizeof(count), nullptr);
  return FAILED(hr) ? hr : WriteItemBytes(stream, items, itemSize);
}

HRESULT KeyframeClipboard_ReadCounted(IStream* stream, tQZLIST* items, int itemSize) {
  if (!stream || !items) return E_POINTER;
  if (itemSize <= 0 || itemSize > items->itemSize) return E_INVALIDARG;
  // Nothing in this form records the item size, so the caller has to pass the one the block was
  // written with.
  int32_t count = 0;
  const HRESULT hr = ReadExact(stream, &count, sizeof(count));
  return FAILED(hr) ? hr : ReadCountedItems(stream, items, count, itemSize);
}
