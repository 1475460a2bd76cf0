/*
 * Stores a filter's reported settings change as a keyframe at the view's cursor time, inside one
 * undo step, and turns its undo and redo requests into menu commands posted to the main frame.
 * Bind records the owner, the owner kind and the chain id rather than the instance, so each report
 * finds the instance again through the owner's chain. The cursor time and project in g_view are
 * shared by all sinks, so they must be set before a report arrives for the keyframe to land where
 * the view stands.
 */
#include "video/output/videoautosink.h"

#include <objbase.h>

#include <new>
#include <string>

#include "framework/appprefs.h"
#include "kernel/videofx/qzvideofiltercache.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/services/toolwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

const IID IID_IDXTQzAutomationCallback = {0x8d506fca, 0x9541, 0x11d2, {0x96, 0x01, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x2d}};
const IID IID_IDXTQzAutomationCallbackEx = {0x9a1bba64, 0xba43, 0x4012, {0xa0, 0xfc, 0xe4, 0x7b, 0xfe, 0x01, 0x42, 0x80}};

namespace {

// A single bit (bit 16), OR-ed into the UI refresh word without disturbing the other requests
// there.
constexpr uint32_t kVideoAutoSinkRefreshUiVideoFx = 0x10000;

// What the automatic sink shows: the cursor time and the project (null: the
// current one).
struct AutoSinkView {
  int64_t cursorTime;
  QZPROJECT* project;
};
AutoSinkView g_view = {0, nullptr};

// Resolved at each call, so while no project is set the sink follows App_CurrentProject when that
// changes.
QZPROJECT* SinkProject() { return g_view.project ? g_view.project : App_CurrentProject; }

// The chain of the owner kind (the output chain of the project the sink edits).
CVideoEffectChain* ChainOf(int kind, void* owner) {
  // The output chain hangs on the project itself, so the owner pointer is ignored for this kind.
  if (kind == kVideoFxOwnerProject) {
    QZPROJECT* project = SinkProject();
    return project ? project->videoOutputFx : nullptr;
  }
  VideoFxOwnerRef ref{};
  ref.Set(kind, owner, 0);
  return ref.GetChain();
}

// The keyframe search range: the owner's length for events and their edges.
int64_t SearchRange(int kind, void* owner) {
  // The cast is harmless for other kinds because only the three event cases read through the
  // pointer.
  auto* event = static_cast<QZEVENT*>(owner);
  switch (kind) {
    case kVideoFxOwnerEvent: return event ? event->length : -1;
    case kVideoFxOwnerFadeIn: return event ? event->fade.fadeIn : -1;
    case kVideoFxOwnerFadeOut: return event ? event->fade.fadeOut : -1;
    default: return -1;
  }
}

constexpr int kVideoAutoSinkNameChars = 128;

// The effect's name, which the undo list puts into its change step's name
// ("%s Change").
std::wstring StepEffectName(CVideoPluginInstance* instance) {
  wchar_t name[kVideoAutoSinkNameChars] = L"";
  instance->GetName(name, kVideoAutoSinkNameChars);
  return name;
}

}  // namespace

void VideoAutoSink_SetCursorTime(int64_t time) { g_view.cursorTime = time; }
void VideoAutoSink_SetProject(QZPROJECT* project) { g_view.project = project; }

CQzVideoAutoSink* CQzVideoAutoSink::Create(CVideoPluginInstance* instance) {
  tQZVIDEOFILTERCACHE* cache = instance ? instance->GetFilterCache() : nullptr;
  if (!cache) return nullptr;
  // The count is still 0 here. The holder must call AddRef before any Release, since a lone
  // Release would take it to -1 and free nothing.
  auto* sink = new (std::nothrow) CQzVideoAutoSink();
  if (!sink) return nullptr;
  // Through the instance: saving the filter's state is its code, run under the guard.
  if (!cache->keyframes || cache->keyframes->count == 0) instance->InsertKeyframe(0);
  return sink;
}

// Returns 0 even when no sink could be made, so the caller has to test *out and not the result. An
// owner kind outside the cases still yields a sink, but its kind stays 0 and its change reports do
// nothing.
HRESULT CQzVideoAutoSink::Bind(CVideoPluginInstance* instance, void* owner, int ownerKind, CQzVideoAutoSink** out) {
  if (out) *out = nullptr;
  CQzVideoAutoSink* sink = Create(instance);
  if (!sink) return 0;
  sink->reserved_ = 0;
  switch (ownerKind) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 11:
      sink->ownerKind_ = ownerKind;
      sink->chainId_ = instance->chainId;
      sink->owner_ = owner;
      break;
    case 4:
      sink->ownerKind_ = 4;
      sink->chainId_ = instance->chainId;
      sink->owner_ = nullptr;
      break;
    default: break;  // left unbound
  }
  // The count goes from 0 to 1 for the caller. With no out pointer, the Release below takes it
  // back to 0 and deletes the sink.
  sink->AddRef();
  if (out) *out = sink;
  else sink->Release();
  return 0;
}

HRESULT CQzVideoAutoSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDXTQzAutomationCallback) ||
      IsEqualIID(iid, IID_IDXTQzAutomationCallbackEx)) {
    *out = static_cast<IDXTQzAutomationCallbackEx*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CQzVideoAutoSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG CQzVideoAutoSink::Release() {
  // The new count is kept in a local because no member may be read after delete this.
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CQzVideoAutoSink::OnSettingsChanged() { return OnSettingsChangedEx(0); }

HRESULT CQzVideoAutoSink::OnSettingsChangedEx(LONG) {
  // Kind 0 is a sink that Bind left unbound; its reports are accepted and ignored.
  if (ownerKind_ < 1 || ownerKind_ > 11 || ownerKind_ == kVideoFxOwnerUnused) return 0;
  CVideoEffectChain* chain = ChainOf(ownerKind_, owner_);
  // If the effect has left the chain since Bind, the lookup gives null and the report ends with 0
  // before an undo step is opened.
  CVideoPluginInstance* instance = chain ? chain->FindById(chainId_, nullptr) : nullptr;
  tQZVIDEOFILTERCACHE* cache = instance ? instance->GetFilterCache() : nullptr;
  if (!cache) return 0;
  QZPROJECT* project = SinkProject();
  // Without a project the keyframe is still stored, but with no undo step and no lock. The
  // temporary name string lives only until the end of this statement.
  HRESULT hr = project ? UndoBegin(project, kVideoAutoSinkUndoOp, StepEffectName(instance).c_str()) : S_FALSE;
  if (FAILED(hr)) return hr;
  // The chain must be recorded before the keyframe changes, or undo would bring back the new
  // state. A failed record closes the step again and leaves the keyframes alone.
  if (project) {
    const VideoFxOwnerRef holder{ownerKind_, chainId_, owner_};
    hr = holder.RecordUndo(project);
    if (FAILED(hr)) {
      UndoEnd(project, TRUE);
      return hr;
    }
  }
  const int64_t time = g_view.cursorTime;
  const int64_t range = SearchRange(ownerKind_, owner_);
  QZVIDEOKEYFRAME* found = nullptr;
  const int at = QzVideoKeyframe_Find(cache, &found, time, static_cast<int>(range), static_cast<int>(range));
  const bool modifyLock = project != nullptr;
  if (modifyLock) Project_Lock(project, QZLOCK_MODIFY);
  int32_t curve = kVideoAutoSinkNewCurve;
  uint32_t flags = kVideoAutoSinkNewFlags;
  // Curve and flags are copied now because the save below may replace this keyframe, after which
  // found must not be read. A change at an existing keyframe so keeps its curve.
  if (at >= 0 && found) {
    curve = found->curve;
    flags = found->flags;
  }
  // The instance saves the filter's state under the guard into a keyframe
  // at the time, replacing one there only once the save succeeded.
  HRESULT saved = cache->state ? instance->KeyParamAtTime(0, time) : E_NOINTERFACE;
  QZVIDEOKEYFRAME* keyed = nullptr;
  // A save that succeeds but leaves no keyframe at the time counts as a failure, which also keeps
  // keyed from being used while null.
  if (SUCCEEDED(saved) && QzVideoKeyframe_Find(cache, &keyed, time, -1, -1) < 0) saved = E_UNEXPECTED;
  if (SUCCEEDED(saved)) {
    keyed->curve = curve;
    keyed->flags = flags;
  }
  const bool changed = SUCCEEDED(saved);
  if (modifyLock) Project_Unlock(project, QZLOCK_MODIFY);
  // Raised after a failed save too, so the UI redraws in either case.
  InterlockedOr(&RefreshFlags[REFRESH_WORD_UI], static_cast<LONG>(kVideoAutoSinkRefreshUiVideoFx));
  if (project) {
    if (changed) UndoMarkModified(project);
    UndoEnd(project, changed ? FALSE : TRUE);
  }
  hr = FAILED(saved) ? saved : S_OK;
  // Paces a plug-in that reports continuously ("Automation record rate limiting (ms)").
  if (g_appPrefs.automationRecordRateLimitMs >= 0) Sleep(static_cast<DWORD>(g_appPrefs.automationRecordRateLimitMs));
  return FAILED(hr) ? hr : 0;
}

// The command is posted, not sent, so it runs from the frame's message loop instead of inside the
// filter's callback. Without a main frame the request is dropped and still answers 0.
HRESULT CQzVideoAutoSink::OnUndo() {
  if (HWND frame = ToolWindows_GetMainFrame()) PostMessageW(frame, WM_COMMAND, CMD_EDIT_UNDO, 0);
  return 0;
}

HRESULT CQzVideoAutoSink::OnRedo() {
  if (HWND frame = ToolWindows_GetMainFrame()) PostMessageW(frame, WM_COMMAND, CMD_EDIT_REDO, 0);
  return 0;
}
