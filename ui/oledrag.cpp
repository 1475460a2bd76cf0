/*
 * Supplies one clipboard format to drop targets and runs the drag. DoDragDrop polls the drop
 * source for the state of the buttons while targets query the data object, and GetData has the
 * derived class build a block for each request. The calling thread must have initialised OLE.
 */
#include "ui/oledrag.h"

#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <new>

namespace {

// Drops when every button of the drag is up; Escape cancels.
class ButtonsDropSource final : public QzComObject<IDropSource, IID_IDropSource> {
 public:
  explicit ButtonsDropSource(DWORD buttons) : buttons_(buttons) {}
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    // Any button still down goes on with the drag: with both buttons given, releasing the left one
    // alone does not drop.
    return (keys & buttons_) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  DWORD buttons_;
};

}  // namespace

HRESULT QzOneFormatData::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_POINTER;
  *medium = STGMEDIUM{};
  if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
  medium->hGlobal = MakeBlock();
  if (!medium->hGlobal) return E_OUTOFMEMORY;
  // Set only once the block exists, so a failed call leaves an empty medium with nothing to
  // release.
  medium->tymed = TYMED_HGLOBAL;
  return S_OK;
}

HRESULT QzOneFormatData::QueryGetData(FORMATETC* format) {
  return format && format->cfFormat == format_ && format->dwAspect == DVASPECT_CONTENT &&
                 (format->tymed & TYMED_HGLOBAL)
             ? S_OK
             : DV_E_FORMATETC;
}

HRESULT QzOneFormatData::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT QzOneFormatData::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (direction != DATADIR_GET) return E_NOTIMPL;
  FORMATETC formats[] = {{format_, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}};
  // The enumerator copies the array, so a local one will do.
  return SHCreateStdEnumFmtEtc(1, formats, out);
}

HGLOBAL QzGlobal_Copy(HGLOBAL block) {
  const SIZE_T size = block ? GlobalSize(block) : 0;
  HGLOBAL copy = size ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
  if (!copy) return nullptr;
  void* to = GlobalLock(copy);
  const void* from = GlobalLock(block);
  if (to && from) std::memcpy(to, from, size);
  GlobalUnlock(block);
  GlobalUnlock(copy);
  if (!to || !from) {
    GlobalFree(copy);
    return nullptr;
  }
  return copy;
}

DWORD QzOleDrag_Run(IDataObject* data, DWORD allowed, DWORD buttons) {
  if (!data) return DROPEFFECT_NONE;
  auto* source = new (std::nothrow) ButtonsDropSource(buttons);
  if (!source) return DROPEFFECT_NONE;
  // Stays at none if the drag fails, which is why the result of DoDragDrop is not needed.
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data, source, allowed, &effect);
  source->Release();
  return effect;
}
