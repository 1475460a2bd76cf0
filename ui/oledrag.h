// Drags out of the program's windows by OLE drag and drop: a data object of
// one clipboard format in global memory, whose block is made afresh for each
// receiver, and the drag itself, which lasts while the mouse buttons that
// started it are held (Escape cancels).
#pragma once

#include <windows.h>
#include <objidl.h>

#include "kernel/base/qzrefcounted.h"

// One format, content aspect, in an HGLOBAL. What is not that format is
// refused with DV_E_FORMATETC; nothing can be set or advised.
class QzOneFormatData : public QzComObject<IDataObject, IID_IDataObject> {
 public:
  explicit QzOneFormatData(CLIPFORMAT format) : format_(format) {}

  // Each receiver gets its own block from MakeBlock and frees it.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 protected:
  // A new movable block of the data, or null when memory is short.
  virtual HGLOBAL MakeBlock() = 0;

 private:
  CLIPFORMAT format_;
};

// A copy of the block (null when it is empty or memory is short).
HGLOBAL QzGlobal_Copy(HGLOBAL block);

// Drags `data` from where the pointer is while one of `buttons` (MK_LBUTTON,
// MK_RBUTTON) stays down, offering `allowed` effects: the effect the drop
// took, DROPEFFECT_NONE when nothing took it or memory was short.
DWORD QzOleDrag_Run(IDataObject* data, DWORD allowed, DWORD buttons);
