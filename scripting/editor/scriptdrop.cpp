/*
 * Lets a window take script files dropped on it through OLE drag and drop. DragEnter looks for a
 * script among the dragged files and keeps the verdict, which DragOver repeats while the mouse
 * moves. Drop looks again, answers the source and posts the path to the window, so that the file
 * is opened after the drop has returned.
 */
#include "scripting/editor/scriptdrop.h"

#include <shellapi.h>

#include <new>

#include "scripting/host.h"

namespace {

// The first file of a CF_HDROP block whose name is a script's; empty when none.
std::wstring FirstScript(IDataObject* data) {
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (!data || FAILED(data->GetData(&format, &medium))) return {};
  std::wstring found;
  if (auto* drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
    // The index 0xFFFFFFFF asks for the number of files. The loop stops at the first script, so of
    // a.txt, b.js and c.vbs only b.js is taken.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count && found.empty(); ++i) {
      wchar_t path[MAX_PATH] = {};
      if (DragQueryFileW(drop, i, path, MAX_PATH) && ScriptingHost_LanguageOfPath(path) > 0) found = path;
    }
    GlobalUnlock(medium.hGlobal);
  }
  // Needed on every path once GetData has succeeded, even if the lock failed.
  ReleaseStgMedium(&medium);
  return found;
}

class ScriptDropTarget final : public IDropTarget {
 public:
  explicit ScriptDropTarget(HWND window) : window_(window) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDropTarget) return E_NOINTERFACE;
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object may be gone when it is returned.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    takes_ = !FirstScript(data).empty();
    return Answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return Answer(effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    takes_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    const std::wstring path = FirstScript(data);
    // OLE sends no DragLeave after a drop, so the verdict is cleared here.
    takes_ = false;
    if (effect) *effect = path.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    // The drag source gets its answer first: the editor may ask about unsaved text.
    if (!path.empty()) {
      auto* copy = new (std::nothrow) std::wstring(path);
      // A posted copy belongs to the window, which deletes it; one that could not be posted is
      // deleted here.
      if (copy && !PostMessageW(window_, kScriptDropOpenMessage, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
    }
    return S_OK;
  }

 private:
  HRESULT Answer(DWORD* effect) const {
    if (effect) *effect = takes_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  LONG references_ = 1;
  bool takes_ = false;
  HWND window_;
};

}  // namespace

// The thread must have called OleInitialize. If the registration fails, the Release below is the
// last one and frees the target.
HRESULT ScriptDrop_Register(HWND window) {
  auto* target = new (std::nothrow) ScriptDropTarget(window);
  if (!target) return E_OUTOFMEMORY;
  const HRESULT hr = RegisterDragDrop(window, target);
  target->Release();  // the registration holds it
  return hr;
}
