#include "ui/plugindroptarget.h"

STDMETHODIMP PlugInDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  drag_ = PlugInDrag{};
  valid_ = data && PlugInDrag_Offered(data) && SUCCEEDED(PlugInDrag_FromData(data, &drag_));
  return DragOver(0, point, effect);
}

STDMETHODIMP PlugInDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  *effect = valid_ && Takes(drag_, point) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

STDMETHODIMP PlugInDropTarget::DragLeave() {
  Leave();
  valid_ = false;
  return S_OK;
}

STDMETHODIMP PlugInDropTarget::Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!valid_) DragEnter(data, keys, point, effect);
  *effect = DROPEFFECT_NONE;
  if (valid_ && Takes(drag_, point) && Place(drag_, point)) *effect = DROPEFFECT_COPY;
  Leave();
  valid_ = false;
  return S_OK;
}
