#include "ui/plugindroptarget.h"

STDMETHODIMP PlugInDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  drag_ = PlugInDrag{};
  if (forwarded_) forwarded_->Release();
  forwarded_ = nullptr;
  valid_ = data && PlugInDrag_Offered(data) && SUCCEEDED(PlugInDrag_FromData(data, &drag_));
  if (!valid_ && data && (forwarded_ = Fallback()) != nullptr) {
    forwarded_->AddRef();
    return forwarded_->DragEnter(data, keys, point, effect);
  }
  return DragOver(keys, point, effect);
}

STDMETHODIMP PlugInDropTarget::DragOver(DWORD keys, POINTL point, DWORD* effect) {
  if (forwarded_) return forwarded_->DragOver(keys, point, effect);
  if (!effect) return E_INVALIDARG;
  *effect = valid_ && Takes(drag_, point) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

STDMETHODIMP PlugInDropTarget::DragLeave() {
  if (IDropTarget* next = forwarded_) {
    forwarded_ = nullptr;
    const HRESULT hr = next->DragLeave();
    next->Release();
    return hr;
  }
  Leave();
  valid_ = false;
  return S_OK;
}

STDMETHODIMP PlugInDropTarget::Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!valid_ && !forwarded_) DragEnter(data, keys, point, effect);
  if (IDropTarget* next = forwarded_) {
    forwarded_ = nullptr;
    const HRESULT hr = next->Drop(data, keys, point, effect);
    next->Release();
    return hr;
  }
  *effect = DROPEFFECT_NONE;
  if (valid_ && Takes(drag_, point) && Place(drag_, point)) *effect = DROPEFFECT_COPY;
  Leave();
  valid_ = false;
  return S_OK;
}
