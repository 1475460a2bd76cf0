/*
 * Packs a plug-in drag into one block of global memory and reads it back. The block holds a header
 * followed by records, each directly followed by its state bytes. PlugInDrag_CreateDataObject
 * wraps the block, together with a file list when the drag holds media files, in a data object
 * that hands out copies; a receiver goes the other way through PlugInDrag_FromData and
 * PlugInDrag_Read, which checks the block as it walks it.
 */
#include "ui/plugindragformat.h"

#include <shlobj.h>
#include <shellapi.h>

#include <cstring>
#include <new>

#include "kernel/vocabulary/results.h"

namespace {

// A CF_HDROP block of the paths, or null when there are none.
HGLOBAL HDropOf(const PlugInDrag& drag) {
  std::vector<std::wstring> paths;
  for (const PlugInDragItem& item : drag.items)
    if (item.record.kind == kPlugInDragMedia && item.record.path[0]) paths.emplace_back(item.record.path);
  if (paths.empty()) return nullptr;
  // Starts at one for the extra null that ends the list. Paths of 4 and 6 characters need 1 + 5 +
  // 7 = 13; the last null is never written, as the block is allocated zeroed.
  size_t chars = 1;
  for (const std::wstring& p : paths) chars += p.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (!block) return nullptr;
  auto* files = static_cast<DROPFILES*>(GlobalLock(block));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  auto* text = reinterpret_cast<wchar_t*>(files + 1);
  for (const std::wstring& p : paths) {
    memcpy(text, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
    text += p.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}

HGLOBAL Duplicate(HGLOBAL block) {
  const SIZE_T size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  void* to = GlobalLock(copy);
  const void* from = GlobalLock(block);
  memcpy(to, from, size);
  GlobalUnlock(block);
  GlobalUnlock(copy);
  return copy;
}

class DragData final : public IDataObject {
 public:
  // Takes ownership of both blocks; files may be null, and CF_HDROP is then not offered.
  DragData(HGLOBAL block, HGLOBAL files) : block_(block), files_(files) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the object may be gone by the time it is returned.
    const LONG count = InterlockedDecrement(&refs_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_POINTER;
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    HGLOBAL copy = Duplicate(format->cfFormat == CF_HDROP ? files_ : block_);
    if (!copy) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    // Null here makes the receiver free the copy itself, so this object may go away before the
    // copy does.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    if (!format) return E_POINTER;
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return format->cfFormat == PlugInDrag_Format() || (format->cfFormat == CF_HDROP && files_) ? S_OK : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC formats[2] = {{PlugInDrag_Format(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                            {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}};
    // CF_HDROP stands last, so that a count of 1 leaves it out. The drag's own format comes first
    // as the preferred one.
    return SHCreateStdEnumFmtEtc(files_ ? 2 : 1, formats, out);
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~DragData() {
    GlobalFree(block_);
    if (files_) GlobalFree(files_);
  }
  // The creator holds the first reference.
  volatile LONG refs_ = 1;
  HGLOBAL block_;
  HGLOBAL files_;
};

}  // namespace

CLIPFORMAT PlugInDrag_Format() {
  // Registering the same name yields the same number in every process of the session, which is how
  // a receiver elsewhere recognises the format; it is asked for once.
  static const CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(kPlugInDragFormatName));
  return format;
}

HGLOBAL PlugInDrag_Write(const PlugInDrag& drag) {
  size_t total = sizeof(PlugInDragHeader);
  for (const PlugInDragItem& item : drag.items) total += sizeof(PlugInDragRecord) + item.state.size();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
  if (!block) return nullptr;
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  PlugInDragHeader header = drag.header;
  // Magic, version and count are set here whatever the caller's header holds.
  header.magic = kPlugInDragMagic;
  header.version = kPlugInDragVersion;
  header.count = static_cast<uint32_t>(drag.items.size());
  memcpy(bytes, &header, sizeof header);
  size_t at = sizeof header;
  for (const PlugInDragItem& item : drag.items) {
    PlugInDragRecord record = item.record;
    // The sizes come from the state itself, not from the caller's record: 10 state bytes give the
    // record size plus 10. The next record follows without padding, so records may lie unaligned
    // and are copied with memcpy.
    record.stateBytes = static_cast<uint32_t>(item.state.size());
    record.size = static_cast<uint32_t>(sizeof record + item.state.size());
    record.idString[kPlugInDragTextChars - 1] = record.name[kPlugInDragTextChars - 1] =
        record.path[kPlugInDragTextChars - 1] = 0;
    memcpy(bytes + at, &record, sizeof record);
    at += sizeof record;
    if (!item.state.empty()) memcpy(bytes + at, item.state.data(), item.state.size());
    at += item.state.size();
  }
  GlobalUnlock(block);
  return block;
}

// Copies everything out of the block, so the result does not depend on it afterwards. Any failure
// leaves the item list empty, though the header may already be filled in.
HRESULT PlugInDrag_Read(HGLOBAL block, PlugInDrag* drag) {
  if (!block || !drag) return E_POINTER;
  drag->items.clear();
  // This may exceed what was written, since allocations can be rounded up; bytes after the last
  // record are ignored.
  const SIZE_T size = GlobalSize(block);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  if (!bytes) return E_INVALIDARG;
  HRESULT hr = S_OK;
  if (size < sizeof(PlugInDragHeader)) {
    hr = QZ_E_MALFORMED;
  } else {
    memcpy(&drag->header, bytes, sizeof drag->header);
    if (drag->header.magic != kPlugInDragMagic || drag->header.version != kPlugInDragVersion) hr = QZ_E_MALFORMED;
  }
  size_t at = sizeof(PlugInDragHeader);
  for (uint32_t i = 0; SUCCEEDED(hr) && i < drag->header.count; ++i) {
    PlugInDragItem item;
    // The position never passes the size, as each record was checked against the rest, so this
    // subtraction can't wrap.
    if (size - at < sizeof(PlugInDragRecord)) {
      hr = QZ_E_MALFORMED;
      break;
    }
    memcpy(&item.record, bytes + at, sizeof item.record);
    const PlugInDragRecord& r = item.record;
    // The stored size must agree with the state length and fit in what is left. A member may name
    // only an earlier item, or -1 for none: item 2 can give -1, 0 or 1, which rules out cycles.
    if (r.size != sizeof(PlugInDragRecord) + static_cast<size_t>(r.stateBytes) || r.size > size - at ||
        (r.memberOf != -1 && (r.memberOf < 0 || static_cast<uint32_t>(r.memberOf) >= i))) {
      hr = QZ_E_MALFORMED;
      break;
    }
    // Text from the block may lack its terminator, so the last character is forced to null.
    item.record.idString[kPlugInDragTextChars - 1] = item.record.name[kPlugInDragTextChars - 1] =
        item.record.path[kPlugInDragTextChars - 1] = 0;
    try {
      item.state.assign(bytes + at + sizeof(PlugInDragRecord), bytes + at + r.size);
      drag->items.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
      // Caught here so that the block is still unlocked below; the failed result ends the loop.
      hr = E_OUTOFMEMORY;
    }
    at += r.size;
  }
  GlobalUnlock(block);
  if (FAILED(hr)) drag->items.clear();
  return hr;
}

BOOL PlugInDrag_Offered(IDataObject* data) {
  if (!data) return FALSE;
  FORMATETC format{PlugInDrag_Format(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  // Asks only whether the format is there and transfers no data, which suits a check made while
  // the pointer is moving.
  return data->QueryGetData(&format) == S_OK;
}

HRESULT PlugInDrag_FromData(IDataObject* data, PlugInDrag* drag) {
  if (!data || !drag) return E_POINTER;
  FORMATETC format{PlugInDrag_Format(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  HRESULT hr = data->GetData(&format, &medium);
  if (FAILED(hr)) return hr;
  hr = medium.tymed == TYMED_HGLOBAL ? PlugInDrag_Read(medium.hGlobal, drag) : DV_E_TYMED;
  // Needed on the wrong-medium path too, since a successful GetData hands the medium over to the
  // caller.
  ReleaseStgMedium(&medium);
  return hr;
}

IDataObject* PlugInDrag_CreateDataObject(const PlugInDrag& drag) {
  HGLOBAL block = PlugInDrag_Write(drag);
  if (!block) return nullptr;
  // Null is no error: the object then offers the plug-in format alone.
  HGLOBAL files = HDropOf(drag);
  auto* data = new (std::nothrow) DragData(block, files);
  if (!data) {
    // Until the object exists the blocks still belong to this function; afterwards its destructor
    // frees them.
    GlobalFree(block);
    if (files) GlobalFree(files);
  }
  return data;
}

// The pointers lead into drag.items and hold only while that vector is alive and unchanged.
// Plug-in entries flagged as folders are left out.
std::vector<const PlugInDragItem*> PlugInDrag_PlugIns(const PlugInDrag& drag) {
  std::vector<const PlugInDragItem*> out;
  for (const PlugInDragItem& item : drag.items)
    if (item.record.kind == kPlugInDragPlugIn && !(item.record.flags & kPlugInDragFolder)) out.push_back(&item);
  return out;
}
