// The pane's OLE drop target: drags of the plug-in drag format (the plug-in
// explorer's, the effect browser's) reach the pane's drop handler with the
// point in pane coordinates.
#include <ole2.h>

#include <algorithm>
#include <vector>

#include "effectsui/videofxpanes/videofxpanechain.h"
#include "effectsui/videofxpanes/videofxpanedrop.h"
#include "effectsui/videofxpanes/videofxuipane.h"
#include "kernel/base/qzrefcounted.h"
#include "ui/plugindragformat.h"

namespace {

// Keeps the drag parsed on entry, so later moves need not read the data object again. The pane is
// looked up from the window on each call, and a window without one gets DROPEFFECT_NONE.
class PaneDropTarget final : public QzComObject<IDropTarget, IID_IDropTarget> {
 public:
  explicit PaneDropTarget(HWND window) : window_(window) {}

  STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    drag_ = PlugInDrag{};
    valid_ = SUCCEEDED(PlugInDrag_FromData(data, &drag_));
    return DragOver(keys, point, effect);
  }
  STDMETHODIMP DragOver(DWORD, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    VideoFxUIPane* p = VideoFxUIPane_Of(window_);
    if (!p || !valid_) return S_OK;
    const POINT at = Local(point);
    VideoFxUIPane_OnDrop(p, drag_, at.x, at.y, kVfxDropOver);
    // The effect comes from the classification because OnDrop's answer is a cursor value: 0 for an
    // accepted package, 32648 for a refusal.
    if (VideoFxUIPane_ClassifyDrop(p, drag_) != 0) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    if (VideoFxUIPane* p = VideoFxUIPane_Of(window_)) VideoFxUIPane_OnDrop(p, drag_, 0, 0, kVfxDropLeave);
    valid_ = false;
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    // With no valid drag kept from an earlier DragEnter, the data is parsed here; if that fails
    // too, nothing is dropped.
    if (!valid_) DragEnter(data, keys, point, effect);
    *effect = DROPEFFECT_NONE;
    VideoFxUIPane* p = VideoFxUIPane_Of(window_);
    if (p && valid_) {
      // OnDrop returns 1 even for a drag it does not take, so acceptance is settled here, before
      // the chain changes.
      const bool taken = VideoFxUIPane_ClassifyDrop(p, drag_) != 0;
      const POINT at = Local(point);
      VideoFxUIPane_OnDrop(p, drag_, at.x, at.y, kVfxDropDrop);
      if (taken) *effect = DROPEFFECT_COPY;
    }
    valid_ = false;
    return S_OK;
  }

 private:
  POINT Local(POINTL point) const {
    POINT at{point.x, point.y};
    // OLE passes screen coordinates, while the drop handler's hit tests work in the pane's own.
    ScreenToClient(window_, &at);
    return at;
  }
  HWND window_;
  PlugInDrag drag_;
  bool valid_ = false;
};

struct Registered {
  HWND window;
  PaneDropTarget* target;
};
// Each entry owns one reference to its target, besides the one OLE takes on registration.
std::vector<Registered> g_targets;

}  // namespace

void VideoFxUIPane_RegisterDropTarget(HWND window) {
  if (!window) return;
  auto* target = new (std::nothrow) PaneDropTarget(window);
  if (!target) return;
  // Fails if OLE is not initialized on this thread or the window already has a target; the window
  // then gets no entry here.
  if (FAILED(RegisterDragDrop(window, target))) {
    target->Release();
    return;
  }
  g_targets.push_back({window, target});
}

void VideoFxUIPane_RevokeDropTarget(HWND window) {
  auto it = std::find_if(g_targets.begin(), g_targets.end(), [&](const Registered& r) { return r.window == window; });
  if (it == g_targets.end()) return;
  // OLE lets go of the target first, then the list's reference is released and the entry erased.
  RevokeDragDrop(window);
  it->target->Release();
  g_targets.erase(it);
}

IDropTarget* VideoFxUIPane_GetDropTarget(const VideoFxUIPane* pane) {
  if (!pane) return nullptr;
  for (const Registered& r : g_targets)
    if (r.window == pane->window) {
      r.target->AddRef();
      return r.target;
    }
  return nullptr;
}
