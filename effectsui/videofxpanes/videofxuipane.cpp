/*
 * Runs the pane window that shows one owner's video effects chain, either through the hosted
 * control or, without it, a line of text. The window owns its VideoFxUIPane, from WM_NCCREATE to
 * WM_NCDESTROY, and g_panes lists the live ones. Showing or releasing an owner closes an open edit
 * first, then refreshes the control and the titles. Edits run as BeginEdit, RecordOwner and
 * EndEdit, and g_join, shared by all panes, lets repeated changes to one plug-in share a single
 * undo step.
 */
#include "effectsui/videofxpanes/videofxuipane.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/videofxpanes/videofxpanedrop.h"
#include "effectsui/videofxpanes/videofxpanehost.h"
#include "effectsui/videofxpanes/videofxuihost.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/services/undorecorder.h"
#include "ui/skinlook.h"

namespace {

constexpr int kMaxChain = 32;
constexpr int kTextWidth = 350;
constexpr int kTextWidthJapanese = 400;
constexpr int kTextHeight = 20;
constexpr int kPrimaryLangMask = 0x3FF;

// The step that later changes of the same plug-in may join.
struct JoinKey {
  void* owner = nullptr;
  int32_t kind = 0;
  int32_t extra = 0;
  int32_t index = -1;
  // Stays -1 until EndEdit stores the step count, so a step still being recorded does not match a
  // project that has an undo buffer.
  int32_t steps = -1;
  QZPROJECT* project = nullptr;
};
JoinKey g_join;
std::vector<VideoFxUIPane*> g_panes;  // the open panes

// Returns -1 without a project or undo buffer.
int32_t StepCount(QZPROJECT* project) {
  return project && project->undoBuffer ? project->undoBuffer->stepCount : -1;
}

void PlaceChild(VideoFxUIPane* p) {
  if (!p->child) return;
  RECT client{};
  GetClientRect(p->window, &client);
  if (p->control) {
    MoveWindow(p->child, 0, 0, client.right, client.bottom, TRUE);
    return;
  }
  // The low ten bits of a locale id are the primary language: 0x0411 & 0x3FF = 0x11, which is
  // LANG_JAPANESE.
  const bool japanese = (QzLang_GetLCID(QzLang_GetCurrent()) & kPrimaryLangMask) == LANG_JAPANESE;
  const int w = japanese ? kTextWidthJapanese : kTextWidth;
  // Centres the line: in a 600 by 400 client area the 350-wide text goes to x = 125, y = 190. In a
  // narrower pane x turns negative and both ends are cut equally.
  MoveWindow(p->child, (client.right - w) / 2, (client.bottom - kTextHeight) / 2, w, kTextHeight, TRUE);
}

void MakeContent(VideoFxUIPane* p) {
  CVideoEffectsUIHost* host = VideoEffectsUIHost_Get();
  if (host && SUCCEEDED(host->CreateMainUIControl(&p->control)) && p->control) {
    HWND window = nullptr;
    if (SUCCEEDED(p->control->GetWindow(&window)) && window) {
      SetParent(window, p->window);
      // A window cannot be both popup and child, so WS_POPUP is cleared as WS_CHILD is set.
      SetWindowLongW(window, GWL_STYLE, (GetWindowLongW(window, GWL_STYLE) & ~WS_POPUP) | WS_CHILD | WS_VISIBLE);
      p->child = window;
    }
    p->chainOwner = new (std::nothrow) CVideoEffectsUIPaneHost(p->control, p);
    if (p->chainOwner) p->control->SetChainOwner(p->chainOwner);
    return;
  }
  // Without the component: a line saying why.
  const wchar_t* text = VideoEffectsUIHost_StartFailed()
                            ? FxText(IDS_VFXPANE_START_FAILED, L"The video effects component could not be started.")
                            : FxText(IDS_VFXPANE_NO_COMPONENT, L"The video effects component is not installed.");
  p->child = CreateWindowExW(0, L"Static", text, WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, kTextWidth, kTextHeight,
                             p->window, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (p->child) SendMessageW(p->child, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(100)), FALSE);
}

void Destroy(VideoFxUIPane* p) {
  // Set first, so that ReleaseChain skips refreshing a control that is about to be released.
  p->state |= kVfxPaneDestroying;
  VideoFxUIPane_ReleaseChain(p);
  if (p->chainOwner) {
    if (p->control) p->control->SetChainOwner(nullptr);
    p->chainOwner->Detach();
    p->chainOwner->Release();
    p->chainOwner = nullptr;
  }
  if (p->control) {
    p->control->Release();
    p->control = nullptr;
  }
  p->child = nullptr;
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_NCCREATE has stored the pane, hence the checks in the cases below.
  VideoFxUIPane* p = VideoFxUIPane_Of(window);
  switch (message) {
    case WM_NCCREATE: {
      auto* pane = new (std::nothrow) VideoFxUIPane{};
      if (!pane) return FALSE;
      pane->window = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
      g_panes.push_back(pane);
      break;
    }
    case WM_CREATE:
      if (p) MakeContent(p);
      VideoFxUIPane_RegisterDropTarget(window);
      return 0;
    case WM_SIZE:
      if (p) PlaceChild(p);
      return 0;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
      // Coming back to the pane ends joining, so the next change starts its own undo step.
      VideoFxUIPane_ForgetJoin();
      if (p && p->child && p->control) SetFocus(p->child);
      return 0;
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), Skin_GetColor(QZSKINCOLOR_FACETEXT));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(Skin_GetBrush(QZSKINCOLOR_FACE));
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, Skin_GetBrush(QZSKINCOLOR_FACE));
      return 1;
    }
    case WM_DESTROY:
      VideoFxUIPane_RevokeDropTarget(window);
      // Child windows still exist during WM_DESTROY, so the control is released before its window
      // goes.
      if (p) Destroy(p);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      g_panes.erase(std::remove(g_panes.begin(), g_panes.end(), p), g_panes.end());
      delete p;
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterPaneClass() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(instance, kVideoFxUIPaneClassName, &wc)) return true;
  // The failed lookup may have written to the structure, so it starts afresh.
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.lpfnWndProc = PaneProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kVideoFxUIPaneClassName;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::wstring CurrentPlugInName(VideoFxUIPane* p) {
  CVideoEffectChain* chain = VideoFxOwner_GetChain(p->owner);
  const int index = VideoFxOwner_GetCurrentIndex(p->owner);
  CVideoPluginInstance* instance = chain && index >= 0 && index < chain->Count() ? chain->GetAt(index) : nullptr;
  if (!instance) return L"";
  wchar_t name[260] = {};
  instance->GetName(name, 260);
  // `rest` may point into the local `name`; returning a std::wstring copies the text before that
  // buffer disappears.
  const wchar_t* rest = name;
  PlugInName_StripMaker(name, &rest);
  return rest;
}

void UpdateTitle(VideoFxUIPane* p) {
  p->kindLabel[0] = p->ownerName[0] = p->caption[0] = 0;
  if (p->owner.kind && p->owner.owner) {
    lstrcpynW(p->kindLabel, VideoFxOwner_Label(p->owner.kind), 260);
    lstrcpynW(p->caption, p->kindLabel, 260);
    // Track effects show the track's name, others the name of the current plug-in. lstrcpynW cuts
    // at 259 characters and always terminates.
    if (QZTRACK* track = VideoFxOwner_Track(p->owner)) lstrcpynW(p->ownerName, Track_GetDisplayName(track), 260);
    else lstrcpynW(p->ownerName, CurrentPlugInName(p).c_str(), 260);
  }
  if (p->control) p->control->SetTitles(p->kindLabel, p->kindLabel, p->ownerName);
  SetWindowTextW(p->window, p->caption);
}

}  // namespace

// The returned pane belongs to its window and is deleted with it; callers must not delete it.
VideoFxUIPane* VideoFxUIPane_Create(HWND host, const RECT& rect) {
  if (!host || !RegisterPaneClass()) return nullptr;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kVideoFxUIPaneClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, host, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  VideoFxUIPane* pane = VideoFxUIPane_Of(window);
  if (pane) PlaceChild(pane);
  return pane;
}

VideoFxUIPane* VideoFxUIPane_Of(HWND window) {
  if (!window) return nullptr;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  // User data of a window of another class is not a pane pointer, so the class is checked before
  // it is read.
  if (wcscmp(name, kVideoFxUIPaneClassName) != 0) return nullptr;
  return reinterpret_cast<VideoFxUIPane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void VideoFxUIPane_RefreshChainView(VideoFxUIPane* p) {
  if (!p) return;
  CVideoEffectChain* chain = VideoFxOwner_GetChain(p->owner);
  const int count = chain ? chain->Count() : 0;
  if (p->chainOwner) p->chainOwner->SendPlugins();
  if (count > 0) {
    // The count is above zero here, which std::clamp needs for a valid range. With 40 plug-ins and
    // index 35 the result is 31; an index of -1 becomes 0.
    const int index = std::clamp(VideoFxOwner_GetCurrentIndex(p->owner), 0, std::min(count, kMaxChain) - 1);
    VideoFxOwner_SetCurrentIndex(p->owner, index);
    if (p->control) p->control->SelectPlugin(index);
  } else {
    p->state |= kVfxPaneNoPluginWindow;
  }
  UpdateTitle(p);
}

void VideoFxUIPane_ShowOwner(VideoFxUIPane* p, const VideoFxOwner& owner) {
  if (!p) return;
  // EndEdit finds the project through p->owner, so it must run before the owner is replaced.
  if (p->state & kVfxPaneUndoOpen) VideoFxUIPane_EndEdit(p, FALSE);
  p->owner = owner;
  p->state &= ~(kVfxPaneLetGo | kVfxPaneReleased);
  VideoFxUIPane_RefreshChainView(p);
}

int VideoFxUIPane_ReleaseChain(VideoFxUIPane* p) {
  // 21 means there was nothing to release; 0 means the chain was let go.
  if (!p || !p->owner.owner || (p->state & kVfxPaneReleased)) return 21;
  if (p->state & kVfxPaneUndoOpen) VideoFxUIPane_EndEdit(p, FALSE);
  p->state |= kVfxPaneLetGo | kVfxPaneReleased | kVfxPaneNoPluginWindow;
  p->owner = VideoFxOwner{};
  if (!(p->state & kVfxPaneDestroying)) VideoFxUIPane_RefreshChainView(p);
  return 0;
}

void VideoFxUIPane_Refresh(VideoFxUIPane* p, uint32_t flags) {
  if (!p || !(flags & 1)) return;
  VideoFxUIPane_RefreshChainView(p);
}

VideoFxUIPane* VideoFxUIPane_ForOwner(const VideoFxOwner& owner) {
  for (VideoFxUIPane* p : g_panes)
    if (p->owner.owner && p->owner.owner == owner.owner && p->owner.kind == owner.kind) return p;
  return nullptr;
}

void VideoFxUIPane_ForgetJoin() { g_join.index = -1; }

void VideoFxUIPane_FinishAllEdits() {
  // Walks a copy, so a change to g_panes while an edit is closing cannot invalidate the loop.
  for (VideoFxUIPane* p : std::vector<VideoFxUIPane*>(g_panes))
    if (p->state & kVfxPaneUndoOpen) VideoFxUIPane_EndEdit(p, FALSE);
  VideoFxUIPane_ForgetJoin();
}

HRESULT VideoFxUIPane_BeginEdit(VideoFxUIPane* p, int operation, const wchar_t* text, int32_t extra, BOOL forceNew) {
  if (!p) return E_FAIL;
  if (operation == 0) operation = kVfxPaneUndoChange;
  QZPROJECT* project = VideoFxOwner_Project(p->owner);
  const int index = VideoFxOwner_GetCurrentIndex(p->owner);
  // For example, a change to plug-in 2 ended with 7 steps recorded. Another change with the same
  // `extra` joins while the count is still 7; at 8 it gets a new step. Joining does not set the
  // open flag, so the RecordOwner and EndEdit that follow return without recording.
  if (!forceNew && operation == kVfxPaneUndoChange && g_join.owner == p->owner.owner && g_join.kind == p->owner.kind &&
      g_join.extra == extra && g_join.index == index && g_join.project == project && g_join.steps == StepCount(project)) {
    return 1;  // joins the newest step: nothing new is recorded
  }
  if (p->state & kVfxPaneUndoOpen) {
    // A change inside an open step becomes part of it; another operation closes that step first.
    if (operation == kVfxPaneUndoChange) return 1;
    VideoFxUIPane_EndEdit(p, FALSE);
  }
  // Declared outside the block because `text` points into it until UndoBegin.
  std::wstring name;
  if (!text) {
    name = CurrentPlugInName(p);
    text = name.c_str();
  }
  p->state |= kVfxPaneUndoOpen;
  // Index -2 keeps a later change from joining an operation of another kind.
  g_join = JoinKey{p->owner.owner, p->owner.kind, extra, operation == kVfxPaneUndoChange ? index : -2, -1, project};
  if (!project || !p->owner.owner) return S_OK;
  return UndoBegin(project, operation, text);
}

HRESULT VideoFxUIPane_RecordOwner(VideoFxUIPane* p) {
  if (!p) return E_FAIL;
  if (!(p->state & kVfxPaneUndoOpen) || !p->owner.owner) return S_OK;
  return VideoFxOwner_RecordUndo(p->owner);
}

HRESULT VideoFxUIPane_EndEdit(VideoFxUIPane* p, BOOL unchanged) {
  if (!p) return E_FAIL;
  if (!(p->state & kVfxPaneUndoOpen)) return S_OK;
  p->state &= ~kVfxPaneUndoOpen;
  QZPROJECT* project = VideoFxOwner_Project(p->owner);
  if (!project || !p->owner.owner) return S_OK;
  if (!unchanged) UndoMarkModified(project);
  const HRESULT hr = UndoEnd(project, FALSE);
  // Read after UndoEnd, so the count includes the step just closed and the next BeginEdit can
  // compare against it.
  if (g_join.project == project) g_join.steps = StepCount(project);
  return hr;
}
