// Plug-in drags dropped on the plug-in chain window: the audio plug-ins of
// the drag (with their saved states, for the plug-ins of FX packages) go into
// the chain before the strip entry under the pointer, as one undo step.
#include <ole2.h>

#include <vector>

#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/controls/fxviewstrip.h"
#include "kernel/base/qzrefcounted.h"
#include "ui/plugindragformat.h"

namespace {

std::vector<const PlugInDragItem*> AudioPlugIns(const PlugInDrag& drag) {
  std::vector<const PlugInDragItem*> out;
  for (const PlugInDragItem* item : PlugInDrag_PlugIns(drag))
    if (!(item->record.flags & kPlugInDragVideo)) out.push_back(item);
  return out;
}

// The strip entry before which a drop at the screen point lands.
int PositionAt(FxViewRecord* v, POINTL point) {
  POINT at{point.x, point.y};
  ScreenToClient(v->strip, &at);
  const int hit = static_cast<int>(SendMessageW(v->strip, kFxStripHitTest, 0, reinterpret_cast<LPARAM>(&at)));
  return hit >= 0 ? hit : v->entries;
}

class FxViewDropTarget final : public QzComObject<IDropTarget, IID_IDropTarget> {
 public:
  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    drag_ = PlugInDrag{};
    valid_ = SUCCEEDED(PlugInDrag_FromData(data, &drag_)) && !AudioPlugIns(drag_).empty();
    return DragOver(0, point, effect);
  }
  STDMETHODIMP DragOver(DWORD, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    FxViewRecord* v = FxView_Record();
    if (!v || !valid_ || v->kind == kFxTargetNone) return S_OK;
    SendMessageW(v->strip, kFxStripShowMark, static_cast<WPARAM>(PositionAt(v, point)), 0);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    if (FxViewRecord* v = FxView_Record()) SendMessageW(v->strip, kFxStripHideMark, 0, 0);
    valid_ = false;
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    if (!valid_) DragEnter(data, keys, point, effect);
    *effect = DROPEFFECT_NONE;
    FxViewRecord* v = FxView_Record();
    if (v) SendMessageW(v->strip, kFxStripHideMark, 0, 0);
    if (!v || !valid_ || v->kind == kFxTargetNone) return S_OK;
    std::vector<CLSID> classes;
    std::vector<FxViewDropState> states;
    for (const PlugInDragItem* item : AudioPlugIns(drag_)) {
      classes.push_back(item->record.classId);
      states.push_back(FxViewDropState{item->state.empty() ? nullptr : item->state.data(),
                                       static_cast<uint32_t>(item->state.size())});
    }
    if (SUCCEEDED(FxView_DropPlugInStates(classes.data(), states.data(), static_cast<int>(classes.size()),
                                          PositionAt(v, point))))
      *effect = DROPEFFECT_COPY;
    valid_ = false;
    return S_OK;
  }

 private:
  PlugInDrag drag_;
  bool valid_ = false;
};

FxViewDropTarget* g_target = nullptr;

}  // namespace

void FxView_RegisterDropTarget(HWND client) {
  if (!g_target) g_target = new FxViewDropTarget();
  RegisterDragDrop(client, g_target);  // without OLE on the thread the target still serves in-process drags
}

void FxView_RevokeDropTarget(HWND client) { RevokeDragDrop(client); }

IDropTarget* FxView_GetDropTarget() {
  if (!FxView_Record() || !g_target) return nullptr;
  g_target->AddRef();
  return g_target;
}
