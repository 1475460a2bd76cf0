// The parameter page of the current plug-in: one row per parameter of the
// host's own plug-ins (its label and its value at the keyframe cursor in an
// edit box). Enter in a box sets the value as one undo step; a parameter
// with keyframes takes the value at the cursor. A plug-in that offers a
// parameter window of its own shows that window on the page instead, at the
// size it prefers (at least its least size, as the page's room allows).
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/videofx/videofxparams.h"
#include "effectsui/videofx/videofxrecord.h"
#include "model/core/instancewindowlock.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeparamrecord.h"
#include "plumeengine/plumeplugin.h"

namespace {

constexpr int kVideoFxPageRowHeight = 24;
constexpr int kVideoFxPageLabelWidth = 140;
constexpr int kEditWidth = 220;  // the widest a value's box grows
constexpr wchar_t kOldProc[] = L"Tavro.VFxEditProc";
constexpr int kOwnWindowKind = 1;  // the UI kind of a plug-in's own window
constexpr int kPageMargin = 6;

std::wstring ValueText(CPlumePlugInParameter* p, int64_t time) {
  const VideoFxParamShape shape = VideoFxParam_Shape(p->kind);
  double values[kVideoFxParamMaxValues] = {};
  if (FAILED(VideoFxParam_Get(p, time, values))) return L"";
  std::wstring text;
  wchar_t one[64];
  for (int i = 0; i < shape.count; ++i) {
    if (shape.ints)
      swprintf(one, 64, i ? L", %d" : L"%d", static_cast<int>(values[i]));
    else
      swprintf(one, 64, i ? L", %g" : L"%g", values[i]);
    text += one;
  }
  return text;
}

// Reads up to `count` numbers separated by commas or spaces; the number read.
int Parse(const wchar_t* text, double* out, int count) {
  int n = 0;
  while (*text && n < count) {
    while (*text && (iswspace(*text) || *text == L',' || *text == L';')) ++text;
    if (!*text) break;
    wchar_t* end = nullptr;
    const double value = wcstod(text, &end);
    if (end == text) break;
    out[n++] = value;
    text = end;
  }
  return n;
}

LRESULT CALLBACK EditProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropW(w, kOldProc));
  if (message == WM_GETDLGCODE && (wp == VK_RETURN || wp == VK_ESCAPE)) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN && wp == VK_RETURN) {
    if (VideoFxRecord* v = VideoFxView_Record()) VideoFxPage_Apply(v, GetDlgCtrlID(w) - kVfxIdFirstParam);
    return 0;
  }
  if (message == WM_CHAR && (wp == L'\r' || wp == L'\n')) return 0;
  if (message == WM_KEYDOWN && wp == VK_ESCAPE) {
    if (VideoFxRecord* v = VideoFxView_Record()) VideoFxPage_Refresh(v);
    return 0;
  }
  if (message == WM_NCDESTROY) RemovePropW(w, kOldProc);
  return old ? CallWindowProcW(old, w, message, wp, lp) : DefWindowProcW(w, message, wp, lp);
}

HFONT VideoFxPageFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void Clear(VideoFxRecord* v) {
  {
    InstanceWindowLock hold;
    if (CVideoPluginInstance* shown = v->ownWindowOf) shown->DestroyUI();
    v->ownWindowOf = nullptr;
  }
  v->ownWindowOpened = false;
  for (VideoFxParamRow& row : v->rows) {
    if (row.label) DestroyWindow(row.label);
    if (row.edit) DestroyWindow(row.edit);
  }
  v->rows.clear();
}

}  // namespace

namespace {

// Whether the rows are those of the plug-in shown now: undo and redo put a
// restored plug-in in the place of the one the rows were made for.
bool RowsCurrent(VideoFxRecord* v) {
  CVideoPluginInstance* instance = VideoFxView_Current(v);
  return (instance ? instance->globalId : 0) == v->rowsInstance;
}

bool WantsOwnWindow(CVideoPluginInstance* instance) { return instance && instance->GetUIKindCount() > kOwnWindowKind; }

// The plug-in's own window on the page, shown; false when it offers none or cannot make it.
bool OpenOwnWindow(VideoFxRecord* v, CVideoPluginInstance* instance) {
  if (!WantsOwnWindow(instance)) return false;
  InstanceWindowLock hold;
  if (FAILED(instance->CreateUI(v->page, kOwnWindowKind, reinterpret_cast<LPARAM>(&v->ownWindowOf)))) return false;
  v->ownWindowOf = instance;
  v->ownWindowOpened = true;
  RECT page{};
  GetClientRect(v->page, &page);
  VideoFxPage_Layout(v, page);
  instance->ShowUI();
  return true;
}

}  // namespace

void VideoFxPage_Build(VideoFxRecord* v) {
  Clear(v);
  CVideoPluginInstance* instance = VideoFxView_Current(v);
  v->rowsInstance = instance ? instance->globalId : 0;
  CPlumePlugIn* plugin = instance && !OpenOwnWindow(v, instance) ? instance->GetPlumePlugIn() : nullptr;
  if (plugin) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    for (int i = 0; i < plugin->ParameterCount(); ++i) {
      CPlumePlugInParameter* p = plugin->ParameterAt(i);
      if (!p || VideoFxParam_Shape(p->kind).count == 0 || (p->flags & kPlumeParamSecret)) continue;
      const int row = static_cast<int>(v->rows.size());
      HWND label = CreateWindowExW(0, L"STATIC", p->label && *p->label ? p->label : (p->name ? p->name : L""),
                                   WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, 0, 0, 10, 10, v->page, nullptr,
                                   module, nullptr);
      HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0,
                                  0, 10, 10, v->page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kVfxIdFirstParam + row)),
                                  module, nullptr);
      SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(VideoFxPageFont()), FALSE);
      SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(VideoFxPageFont()), FALSE);
      SetPropW(edit, kOldProc, reinterpret_cast<HANDLE>(SetWindowLongPtrW(edit, GWLP_WNDPROC,
                                                                          reinterpret_cast<LONG_PTR>(EditProc))));
      v->rows.push_back(VideoFxParamRow{p, label, edit});
    }
    // Made in the page's corner, the rows go to their places before they are
    // seen: a click meant for a row never lands on what lay there before.
    RECT page{};
    GetClientRect(v->page, &page);
    VideoFxPage_Layout(v, page);
  }
  VideoFxPage_Refresh(v);
  InvalidateRect(v->page, nullptr, TRUE);
}

void VideoFxPage_Clear(VideoFxRecord* v) {
  Clear(v);
  v->rowsInstance = 0;
}

bool VideoFxPage_ShowsOwnWindow(VideoFxRecord* v) {
  InstanceWindowLock hold;
  return v->ownWindowOf != nullptr;
}

void VideoFxPage_Refresh(VideoFxRecord* v) {
  // A plug-in's own window follows the plug-in shown, and is opened again
  // for the plug-in an undo put in the place of the one it was open for.
  const bool ownWindowStale = v->ownWindowOpened && (!RowsCurrent(v) || !VideoFxPage_ShowsOwnWindow(v));
  if (ownWindowStale || (!v->rows.empty() && !RowsCurrent(v)) || (!v->ownWindowOpened && !RowsCurrent(v) &&
                                                                   WantsOwnWindow(VideoFxView_Current(v)))) {
    VideoFxPage_Build(v);  // made again for the restored plug-in (it refreshes them)
    return;
  }
  const int64_t time = VideoFxView_CursorTime();
  for (VideoFxParamRow& row : v->rows) SetWindowTextW(row.edit, ValueText(row.param, time).c_str());
}

void VideoFxPage_Layout(VideoFxRecord* v, const RECT& area) {
  InstanceWindowLock hold;
  if (CVideoPluginInstance* shown = v->ownWindowOf) {
    int least[2] = {}, preferred[2] = {};
    shown->GetUISize(&least[0], &least[1]);
    shown->GetUIAltSize(&preferred[0], &preferred[1]);
    const int roomX = area.right - area.left - 2 * kPageMargin, roomY = area.bottom - area.top - 2 * kPageMargin;
    const int w = std::max(least[0], std::min(preferred[0], roomX)), h = std::max(least[1], std::min(preferred[1], roomY));
    const RECT at{kPageMargin, kPageMargin, kPageMargin + w, kPageMargin + h};
    shown->MoveUI(&at);
    return;
  }
  int y = 6;
  const int width = area.right - area.left;
  for (VideoFxParamRow& row : v->rows) {
    MoveWindow(row.label, 8, y, kVideoFxPageLabelWidth, kVideoFxPageRowHeight - 4, TRUE);
    const int editWidth = width - kVideoFxPageLabelWidth - 24 > 60 ? width - kVideoFxPageLabelWidth - 24 : 60;
    MoveWindow(row.edit, 8 + kVideoFxPageLabelWidth + 4, y, editWidth > kEditWidth ? kEditWidth : editWidth, kVideoFxPageRowHeight - 4, TRUE);
    y += kVideoFxPageRowHeight;
  }
}

BOOL VideoFxPage_NaturalSize(VideoFxRecord* v, SIZE* size) {
  InstanceWindowLock hold;
  if (CVideoPluginInstance* shown = v->ownWindowOf) {
    int preferred[2] = {};
    shown->GetUIAltSize(&preferred[0], &preferred[1]);
    size->cx = preferred[0] + 2 * kPageMargin;
    size->cy = preferred[1] + 2 * kPageMargin;
    return TRUE;
  }
  if (v->rows.empty()) return FALSE;
  size->cx = 8 + kVideoFxPageLabelWidth + 4 + kEditWidth + 12;
  size->cy = 6 + static_cast<LONG>(v->rows.size()) * kVideoFxPageRowHeight + 6;
  return TRUE;
}

HRESULT VideoFxPage_Apply(VideoFxRecord* v, int index) {
  if (index < 0 || index >= static_cast<int>(v->rows.size())) return E_INVALIDARG;
  wchar_t text[256] = {};
  GetWindowTextW(v->rows[static_cast<size_t>(index)].edit, text, 256);
  if (!RowsCurrent(v)) {
    // The typed value goes to the same row of the plug-in shown now.
    VideoFxPage_Build(v);
    if (index >= static_cast<int>(v->rows.size())) return E_INVALIDARG;
  }
  CPlumePlugInParameter* p = v->rows[static_cast<size_t>(index)].param;
  const VideoFxParamShape shape = VideoFxParam_Shape(p->kind);
  double values[kVideoFxParamMaxValues] = {};
  if (Parse(text, values, shape.count) != shape.count) {
    VideoFxPage_Refresh(v);  // not a value of the parameter: the old one comes back
    return E_INVALIDARG;
  }
  const int64_t time = VideoFxView_CursorTime();
  VideoFxView_BeginUndo(kVfxUndoChange, nullptr, index, FALSE);
  VideoFxView_RecordOwner();
  const HRESULT hr = VideoFxParam_Set(p, time, values);
  VideoFxView_EndUndo(FAILED(hr));
  VideoFxPage_Refresh(v);
  return hr;
}
