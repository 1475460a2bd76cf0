/*
 * Lets a hosted control change a pane's effect chain, and pushes the chain's plug-ins and presets
 * back to it. Requests name a plug-in by its index in the chain. Removing, moving, bypassing and
 * loading a preset each run between BeginEdit and EndEdit, and what changed is sent or refreshed
 * afterwards. SendPlugins sets the list first and then sends lanes and presets, which refer to
 * plug-ins by their place in that list. Once Detach has cleared the pane, Chain() gives null, so
 * lookups fail and nothing more is sent.
 */
#include "effectsui/videofxpanes/videofxpanehost.h"

#include <algorithm>

#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/videofxpanes/videofxoutputhold.h"
#include "effectsui/videofxpanes/videofxpanechain.h"
#include "effectsui/videofxpanes/videofxuipane.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/projectlock.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/services/toolwindows.h"

namespace {

constexpr int kMaxViews = 8;
constexpr int kProjectModify = 1;
constexpr int kUndoWhichUndo = 1;
constexpr int kUndoWhichRedo = 2;

// The block comes from the COM task allocator, so a COM receiver can release it with
// CoTaskMemFree; the senders here do not free it after passing it on. At least one element is
// allocated, so a count of 0 still yields a block.
template <typename T>
T* TaskArray(int count) {
  return static_cast<T*>(CoTaskMemAlloc(sizeof(T) * static_cast<size_t>(std::max(1, count))));
}

// rest points into the local buffer, so it has to be copied out before returning. It starts at the
// full name, and lstrcpynW cuts a long result to size - 1 characters plus the terminator.
void FillName(const CVideoPluginInstance* instance, wchar_t* out, int size) {
  wchar_t name[260] = {};
  instance->GetName(name, 260);
  const wchar_t* rest = name;
  PlugInName_StripMaker(name, &rest);
  lstrcpynW(out, rest, size);
}

}  // namespace

STDMETHODIMP CVideoEffectsUIPaneHost::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVfxPluginChainOwner)) return E_NOINTERFACE;
  *out = static_cast<IVfxPluginChainOwner*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CVideoEffectsUIPaneHost::Release() {
  // The new count is kept in a local because refs_ no longer exists once delete has run.
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

CVideoEffectChain* CVideoEffectsUIPaneHost::Chain() const {
  return pane_ ? VideoFxOwner_GetChain(pane_->owner) : nullptr;
}

// Doubles as the index check for the interface methods: no pane, no chain, a negative index or one
// past the end all give null.
CVideoPluginInstance* CVideoEffectsUIPaneHost::At(int index) const {
  CVideoEffectChain* chain = Chain();
  return chain && index >= 0 && index < chain->Count() ? chain->GetAt(index) : nullptr;
}

// Opens in the order output hold, project lock, undo step; EndEdit closes them in reverse. Call
// EndEdit only after this succeeds, since a failure has already undone all three.
HRESULT CVideoEffectsUIPaneHost::BeginEdit(int operation) {
  if (!pane_) return E_FAIL;
  // No frame is rendered from the chain while it changes.
  VideoFxPanes_HoldOutputs(TRUE);
  QZPROJECT* project = VideoFxOwner_Project(pane_->owner);
  // A project that is missing or cannot be locked does not stop the edit; locked_ only remembers
  // whether there is a lock to give back.
  locked_ = project && SUCCEEDED(Project_Lock(project, kProjectModify));
  HRESULT hr = VideoFxUIPane_BeginEdit(pane_, operation, nullptr, 0, FALSE);
  if (SUCCEEDED(hr)) hr = VideoFxUIPane_RecordOwner(pane_);
  if (FAILED(hr)) {
    // TRUE abandons the undo step here, where EndEdit passes FALSE to keep it.
    VideoFxUIPane_EndEdit(pane_, TRUE);
    if (locked_) Project_Unlock(project, kProjectModify);
    locked_ = false;
    VideoFxPanes_HoldOutputs(FALSE);
    return hr;
  }
  ++holds_;
  return hr;
}

void CVideoEffectsUIPaneHost::EndEdit() {
  if (!pane_) return;
  VideoFxUIPane_EndEdit(pane_, FALSE);
  if (locked_) Project_Unlock(VideoFxOwner_Project(pane_->owner), kProjectModify);
  locked_ = false;
  if (holds_ > 0) {
    --holds_;
    VideoFxPanes_HoldOutputs(FALSE);
  }
}

void CVideoEffectsUIPaneHost::SendPlugins() {
  if (!control_ || !pane_) return;
  CVideoEffectChain* chain = Chain();
  const int count = chain ? chain->Count() : 0;
  const BOOL eventKind = pane_->owner.kind == 1;
  const BOOL trackKind = pane_->owner.kind == 2;
  // An empty chain is still reported, with a view count of 1 and no records, so the control hears
  // that the list is now empty.
  if (count == 0) {
    control_->SetPlugins(eventKind, trackKind, 1, 0, nullptr);
    return;
  }
  const int views = std::clamp(pane_->viewCount, 1, kMaxViews);
  VfxPluginRecord* records = TaskArray<VfxPluginRecord>(count);
  if (!records) return;
  for (int i = 0; i < count; ++i) {
    CVideoPluginInstance* instance = chain->GetAt(i);
    VfxPluginRecord& r = records[i];
    ZeroMemory(&r, sizeof(r));
    FillName(instance, r.name, 260);
    // The record stores enabled while the instance stores bypassed, hence the inversion for each
    // view.
    for (int v = 0; v < views; ++v) r.enabled[v] = instance->IsBypassedFor(v) ? 0 : 1;
    r.uiKindCount = instance->GetUIKindCount();
    r.uiKind0Generic = instance->HasUIPage() ? 0 : 1;
    r.animatable = instance->GetAnimatedParamCount() > 0 ? 1 : 0;
    r.firstInChain = instance->IsPinnedFirst() ? 1 : 0;
    r.lastInChain = instance->IsPinnedLast() ? 1 : 0;
    r.defaultUIKind = static_cast<int32_t>(instance->GetUIDefault());
  }
  control_->SetPlugins(eventKind, trackKind, views, count, records);
  SendAllLanes(TRUE);
  SendAllPresets();
}

void CVideoEffectsUIPaneHost::SendPresets(int index) {
  CVideoPluginInstance* instance = At(index);
  if (!control_ || !instance) return;
  const int count = std::max(0, instance->GetPresetCount());
  VfxPresetRecord* records = TaskArray<VfxPresetRecord>(count);
  if (!records) return;
  // Presets whose name cannot be read are skipped without leaving a gap: if the second of three
  // fails, the third is written to slot 1 and filled ends at 2.
  int filled = 0;
  for (int i = 0; i < count; ++i) {
    VfxPresetRecord& r = records[filled];
    // Cleared on each pass because a failed read leaves the slot to be used again by the next
    // preset.
    ZeroMemory(&r, sizeof(r));
    if (FAILED(instance->GetPresetName(i, r.name, 260))) continue;
    r.pluginPreset = instance->IsPluginPreset(i) ? 1 : 0;
    ++filled;
  }
  control_->SetPresets(index, instance->presetName, filled, records);
}

void CVideoEffectsUIPaneHost::SendAllPresets() {
  CVideoEffectChain* chain = Chain();
  for (int i = 0, n = chain ? chain->Count() : 0; i < n; ++i) SendPresets(i);
}

STDMETHODIMP CVideoEffectsUIPaneHost::SelectPlugin(int32_t index) {
  if (!pane_) return E_FAIL;
  // Only the owner's current index changes, so no bracket is opened and no undo step is made.
  VideoFxOwner_SetCurrentIndex(pane_->owner, index);
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::RemovePlugin(int32_t index) {
  CVideoEffectChain* chain = Chain();
  if (!chain || !At(index)) return E_FAIL;
  const HRESULT hr = BeginEdit(kVfxPaneUndoRemove);
  if (FAILED(hr)) return hr;
  chain->RemoveAt(index);
  const int current = VideoFxOwner_GetCurrentIndex(pane_->owner);
  // Keeps the selection inside the shortened chain. With three plug-ins and index 2 current,
  // removing one leaves a count of 2, so the selection becomes 1; an emptied chain gives 0.
  if (current >= chain->Count()) VideoFxOwner_SetCurrentIndex(pane_->owner, std::max(0, chain->Count() - 1));
  EndEdit();
  VideoFxUIPane_RefreshChainView(pane_);
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::MovePlugins(int32_t from, int32_t to, int32_t count, BOOL, BOOL) {
  CVideoEffectChain* chain = Chain();
  if (!chain || count <= 0 || from < 0 || from + count > chain->Count() || to < 0 || to > chain->Count()) return E_FAIL;
  // Returns before the bracket, so a move that goes nowhere leaves no undo step.
  if (to == from) return S_OK;
  const HRESULT hr = BeginEdit(kVfxPaneUndoChain);
  if (FAILED(hr)) return hr;
  const HRESULT moved = chain->MoveRange(from, to, count);
  EndEdit();
  VideoFxUIPane_RefreshChainView(pane_);
  return moved;
}

STDMETHODIMP CVideoEffectsUIPaneHost::SetPluginEnabled(int32_t index, BOOL enabled, int32_t view) {
  CVideoPluginInstance* instance = At(index);
  if (!instance) return E_FAIL;
  // Both sides are reduced to TRUE or FALSE before comparing, as a BOOL may hold other nonzero
  // values. A negative view addresses the plug-in as a whole and skips this shortcut.
  if (view >= 0 && (instance->IsBypassedFor(view) ? FALSE : TRUE) == (enabled ? TRUE : FALSE)) return S_OK;
  const HRESULT hr = BeginEdit(kVfxPaneUndoChange);
  if (FAILED(hr)) return hr;
  if (view < 0) instance->SetBypass(enabled ? FALSE : TRUE);
  else instance->SetBypassFor(enabled ? FALSE : TRUE, view);
  EndEdit();
  SendPlugins();
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::ShowPluginChooser() {
  if (!pane_ || !pane_->owner.owner) return E_FAIL;
  // Uses the pane's bracket directly, without the project lock and output hold of BeginEdit.
  // Cancelling the chooser abandons the step and returns S_FALSE.
  HRESULT hr = VideoFxUIPane_BeginEdit(pane_, kVfxPaneUndoChain, nullptr, 0, TRUE);
  if (FAILED(hr)) return hr;
  VideoFxUIPane_RecordOwner(pane_);
  const BOOL confirmed = VideoFxUIPane_RunChooser(pane_);
  VideoFxUIPane_EndEdit(pane_, confirmed ? FALSE : TRUE);
  return confirmed ? S_OK : S_FALSE;
}

STDMETHODIMP CVideoEffectsUIPaneHost::RequestUndo(int32_t which) {
  HWND frame = ToolWindows_GetMainFrame();
  if (!frame) return S_OK;
  if (which == kUndoWhichUndo) SendMessageW(frame, WM_COMMAND, CMD_EDIT_UNDO, 0);
  else if (which == kUndoWhichRedo) SendMessageW(frame, WM_COMMAND, CMD_EDIT_REDO, 0);
  return S_OK;
}

STDMETHODIMP CVideoEffectsUIPaneHost::MovePluginWindow(int32_t index, int32_t, int32_t, int32_t, int32_t) {
  // CreatePluginWindow is not implemented, so there is no window to move and only the index is
  // checked.
  return At(index) ? S_OK : E_FAIL;
}

STDMETHODIMP CVideoEffectsUIPaneHost::LoadPreset(int32_t index, const wchar_t* name) {
  CVideoPluginInstance* instance = At(index);
  if (!instance || !name) return E_FAIL;
  HRESULT hr = BeginEdit(kVfxPaneUndoPreset);
  if (FAILED(hr)) return E_FAIL;
  hr = instance->LoadPreset(name);
  EndEdit();
  // Sent even when loading failed, so the control's list and current name match the instance
  // again.
  SendPresets(index);
  return hr;
}

STDMETHODIMP CVideoEffectsUIPaneHost::SavePreset(int32_t index, const wchar_t* name) {
  CVideoPluginInstance* instance = At(index);
  if (!instance || !name) return E_FAIL;
  const HRESULT hr = instance->SavePreset(name);
  // The current name changes only after a successful save, and before SendPresets, which passes it
  // to the control. Saving opens no edit bracket.
  if (SUCCEEDED(hr)) lstrcpynW(instance->presetName, name, kVideoFxPresetNameChars);
  SendPresets(index);
  return hr;
}

STDMETHODIMP CVideoEffectsUIPaneHost::DeletePreset(int32_t index, const wchar_t* name) {
  CVideoPluginInstance* instance = At(index);
  if (!instance || !name) return E_FAIL;
  const HRESULT hr = instance->DeletePreset(name);
  SendPresets(index);
  return hr;
}
